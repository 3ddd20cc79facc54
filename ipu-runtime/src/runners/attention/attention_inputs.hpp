#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "attention_shape.hpp"

namespace ipu_attention {

// Query, key and value tensors of one shape, laid out [batch][head][token][feature].
struct AttentionInputs {
    AttentionShape shape;
    std::vector<_Float16> query;
    std::vector<_Float16> key;
    std::vector<_Float16> value;

    // The slice of `tensor` that belongs to head `head` (counted over the batch).
    std::span<const _Float16> head_slice(const std::vector<_Float16>& tensor,
                                         std::size_t head) const;
};

// The bytes of FP16 values as a tile holds them, little-endian.
std::span<const std::uint8_t> bytes_of(std::span<const _Float16> values);

// Seeded, reproducible inputs. Queries and keys are uniform in [-1.5, 1.5]
// (scores of a fraction of a unit after the 1/sqrt(d) scale, so the softmax is
// neither flat nor one-hot). The values of feature f are s_f u with u uniform in
// [0.25, 1.75] and s_f = (-1)^f 2^((f mod 13) - 6), so that every 26 features
// hold both signs of each power of two from 2^-6 to 2^6. A feature's outputs are
// weighted means of its values, near s_f: the outputs of every query block take
// both signs and the FP16 exponents -7 to 6, so that each bit of the FP16 format
// is 0 in some and 1 in others, and a bit stuck either way changes some output.
// The values of one feature share their sign, so no weighted mean cancels and
// the error bound stays a small fraction of an FP16 ulp. Every value is rounded
// to FP16 once; the same seed gives the same tensors on every machine.
AttentionInputs make_attention_inputs(const AttentionShape& shape, std::uint64_t seed);

// The inputs the runner gives encoder shape `index` of encoder_shapes(): each
// shape has a seed of its own.
AttentionInputs encoder_inputs(std::size_t index);

}  // namespace ipu_attention
