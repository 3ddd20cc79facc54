#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "attention_inputs.hpp"
#include "attention_plan.hpp"

namespace ipu_attention {

// The pass criterion of a shape's FP16 output tensor, from the reference and its
// error bound (attention_reference.hpp), element by element:
//
// 1. Each output must be the FP16 rounding of some value within its bound E of
//    the exact value x: RN(x - E) <= output <= RN(x + E). The FP32 kernel's value
//    before rounding lies in [x - E, x + E] and rounding is monotonic, so a
//    correct device always passes. E stays below 0.09 ulp for these shapes, so
//    the interval holds the correctly rounded RN(x) and, only where x lies within
//    E of a rounding boundary, one neighbour: an output one ulp off (a flipped or
//    cleared lowest significand bit) fails wherever it lands away from such a
//    boundary, on 90% to 95% of the outputs.
// 2. At most 1/128 of the outputs may differ from RN(x). An output differs only
//    where x lies within the kernel's actual error of a boundary; that error is
//    at most 0.003 ulp for these shapes, so under 0.6% of the outputs
//    could ever differ, and 0.01% to 0.04% do. This keeps one-ulp errors on many
//    outputs failing even where the bound of 1 would allow them.
inline constexpr std::size_t allowed_share_not_correctly_rounded = 128;  // 1 in 128

// The first output outside its interval: its index in the tensor, the output,
// the exact value, its bound, and the interval's ends as FP16.
struct OutsideBound {
    std::size_t index;
    _Float16 output;
    double exact;
    double bound;
    _Float16 low;
    _Float16 high;
};

// How a shape's output tensor compares with the reference.
struct AttentionComparison {
    std::size_t outputs = 0;
    // The indices of the outputs that differ from RN(x), ascending.
    std::vector<std::size_t> not_correctly_rounded{};
    // Outputs whose interval holds a single FP16 value, so that any other fails.
    std::size_t decided = 0;
    // The largest bound, in ulps of the FP16 value nearest its exact value.
    double largest_bound_ulps = 0.0;
    std::optional<OutsideBound> first_outside{};
};

// Compares `output` element by element with `exact` within `bound` (all three
// the same length).
AttentionComparison compare_outputs(std::span<const _Float16> output, std::span<const double> exact,
                                    std::span<const double> bound);

// The comparison of the device's output tensor with the reference of every head,
// for the kernel's key blocks of `key_block` keys.
AttentionComparison compare_with_reference(const AttentionInputs& inputs, std::uint32_t key_block,
                                           std::span<const _Float16> output);

// "12 of 32768 outputs not correctly rounded (at most 256), bound at most 0.037 ulp,
// one-ulp errors fail on 92.9%": the figures, for the report line.
std::string describe_comparison(const AttentionComparison& comparison);

// "outputs are the FP16 rounding of a value within the FP32 error bound of the
// exact attention, and at most 1/128 not correctly rounded": the criterion.
std::string describe_criterion();

// Why a comparison fails the criterion: the failure line, and the index of the
// output it names.
struct Refusal {
    std::string line;
    std::size_t output;

    friend bool operator==(const Refusal&, const Refusal&) = default;
};

// Why the comparison of the outputs of `plan` fails the criterion; nothing when it
// passes. An output outside its interval is named by batch, head, token and
// feature, and by the tile that computed it and its address there (tile_place),
// then the output, the exact value, the bound and the interval. Too many outputs
// not correctly rounded are counted, and the tile that computed the most of them
// is named with the address of the first of them there.
std::optional<Refusal> judge_comparison(const AttentionPlan& plan,
                                        const AttentionComparison& comparison);

}  // namespace ipu_attention
