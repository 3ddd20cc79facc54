/*
 * Computes one head of scaled dot-product attention in FP32 from FP16 inputs. flash_attention
 * asserts its preconditions and hands off to attend. attend widens the keys and values once, then
 * for each query row streams the keys a block at a time. Per row it keeps a running maximum, a
 * running sum and a weighted sum of values, rescaling the earlier partial sums whenever the
 * maximum rises. Only one block of scores exists at any moment.
 */
#include "flash_attention.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <vector>

#include "fp16_hardware.hpp"

namespace ipu_attention {
namespace {

std::vector<float> widen(std::span<const _Float16> values) {
    return std::vector<float>(values.begin(), values.end());
}

// Loops index raw pointers: they run over every score of every head, and a debug
// build must stay quick.
IPU_FP16_HARDWARE_CLONES
void attend(std::span<const _Float16> query_rows, std::span<const _Float16> keys,
            std::span<const _Float16> values, std::size_t head_dim, std::size_t key_block,
            std::span<_Float16> output_rows) {
    // Keys and values are widened once per call and shared by every query row, not re-widened per
    // row.
    const std::vector<float> key = widen(keys);
    const std::vector<float> value = widen(values);
    // The preconditions make these divisions exact; a head_dim of 0 would divide by zero here.
    const std::size_t key_count = key.size() / head_dim;
    const std::size_t row_count = query_rows.size() / head_dim;
    const float scale = 1.0f / std::sqrt(static_cast<float>(head_dim));

    std::vector<float> query(head_dim);
    // Sized to one block and reused for every block; only the first `count` entries of a block are
    // written and read.
    std::vector<float> scores(key_block);
    std::vector<float> weighted_sum(head_dim);
    for (std::size_t row = 0; row < row_count; ++row) {
        std::copy_n(query_rows.begin() + static_cast<std::ptrdiff_t>(row * head_dim), head_dim,
                    query.begin());
        // Starting at minus infinity makes the first block's rescale exp(-inf) = 0, which
        // multiplies the still-zero sums and leaves them at zero.
        float running_max = -std::numeric_limits<float>::infinity();
        float running_sum = 0.0f;
        std::fill(weighted_sum.begin(), weighted_sum.end(), 0.0f);
        float* sum = weighted_sum.data();

        for (std::size_t first = 0; first < key_count; first += key_block) {
            // The last block may be short: 197 keys in blocks of 64 start at 0, 64, 128 and 192,
            // and the last block holds 5.
            const std::size_t count = std::min(key_block, key_count - first);
            float block_max = -std::numeric_limits<float>::infinity();
            for (std::size_t j = 0; j < count; ++j) {
                const float* q = query.data();
                const float* k = key.data() + (first + j) * head_dim;
                float dot = 0.0f;
                for (std::size_t f = 0; f < head_dim; ++f) {
                    dot += q[f] * k[f];
                }
                scores[j] = dot * scale;
                block_max = std::max(block_max, scores[j]);
            }

            const float new_max = std::max(running_max, block_max);
            // The factor that moves earlier partial sums onto the new maximum: with a running max
            // of 2 and a block max of 5 it is exp(-3), about 0.0498. It is 1 when the block does
            // not raise the maximum.
            const float rescale = std::exp(running_max - new_max);
            running_sum *= rescale;
            for (std::size_t f = 0; f < head_dim; ++f) {
                sum[f] *= rescale;
            }
            for (std::size_t j = 0; j < count; ++j) {
                // Subtracting the maximum keeps every weight at or below 1, so exp cannot
                // overflow.
                const float weight = std::exp(scores[j] - new_max);
                running_sum += weight;
                const float* v = value.data() + (first + j) * head_dim;
                for (std::size_t f = 0; f < head_dim; ++f) {
                    sum[f] += weight * v[f];
                }
            }
            running_max = new_max;
        }

        for (std::size_t f = 0; f < head_dim; ++f) {
            // The key holding the maximum score adds exp(0) = 1, so for finite scores running_sum
            // is at least 1 here.
            output_rows[row * head_dim + f] = static_cast<_Float16>(sum[f] / running_sum);
        }
    }
}

}  // namespace

void flash_attention(std::span<const _Float16> query_rows, std::span<const _Float16> keys,
                     std::span<const _Float16> values, std::uint32_t head_dim,
                     std::uint32_t key_block, std::span<_Float16> output_rows) {
    // With NDEBUG these asserts vanish, so callers must keep the preconditions themselves;
    // attend's divisions by head_dim rely on them.
    assert(head_dim >= 1 && key_block >= 1);
    assert(!keys.empty() && keys.size() == values.size() && keys.size() % head_dim == 0);
    assert(query_rows.size() % head_dim == 0 && output_rows.size() == query_rows.size());
    attend(query_rows, keys, values, head_dim, key_block, output_rows);
}

}  // namespace ipu_attention
