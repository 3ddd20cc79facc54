/*
 * Renders attention shapes as readable text and hands out the fixed list of encoder shapes the
 * runner checks, held in a static table and returned as a span.
 */
#include "attention_shape.hpp"

#include <array>

namespace ipu_attention {

std::string describe(const AttentionShape& shape) {
    return "batch " + std::to_string(shape.batch) + ", heads " + std::to_string(shape.heads) +
           ", sequence " + std::to_string(shape.sequence) + ", head dim " +
           std::to_string(shape.head_dim);
}

std::string describe_head(const AttentionShape& shape, std::size_t head) {
    // `head` is a flat index over batch times heads, so the batch is the quotient and the head
    // within it the remainder: with 2 heads, head 5 gives "batch 2, head 1".
    return "batch " + std::to_string(head / shape.heads) + ", head " +
           std::to_string(head % shape.heads);
}

std::span<const AttentionShape> encoder_shapes() {
    // Static storage keeps the returned span valid after the call returns.
    static constexpr std::array shapes{
        //             batch heads sequence head_dim
        AttentionShape{4, 2, 128, 32},
        AttentionShape{1, 2, 197, 64},
        AttentionShape{1, 2, 128, 128},
    };
    return shapes;
}

}  // namespace ipu_attention
