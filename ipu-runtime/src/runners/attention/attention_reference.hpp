#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ipu_attention {

// The exact attention of one head, softmax(Q . K^T / sqrt(head_dim)) . V in double
// precision from the given FP16 inputs, row-major in the shape of `query_rows`,
// and for each output how far the FP32 kernel (flash_attention with this
// `key_block`) may be from it before its final rounding to FP16. The bound is
// derived beside the code; it holds for any FP32 evaluation in the kernel's
// order, with or without fused multiply-adds, and values of either sign: where
// they cancel, it grows with the mean of their sizes, not with the output's.
// Preconditions as for flash_attention.
struct ReferenceAttention {
    std::vector<double> exact;
    std::vector<double> bound;
};

ReferenceAttention reference_attention(std::span<const _Float16> query_rows,
                                       std::span<const _Float16> keys,
                                       std::span<const _Float16> values, std::uint32_t head_dim,
                                       std::uint32_t key_block);

}  // namespace ipu_attention
