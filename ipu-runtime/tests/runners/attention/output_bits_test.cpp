#include <gtest/gtest.h>

#include <bit>

#include "../result_bits.hpp"
#include "attention_inputs.hpp"
#include "attention_plan.hpp"
#include "attention_reference.hpp"

namespace ipu_attention {
namespace {

// The outputs the runner expects of every tile, each the FP16 rounding of its
// exact value, hold every bit of the format both set and clear, so that a bit
// stuck at either value on any tile changes some of them.
TEST(EncoderOutputs, EveryTileExpectsEveryBitBothSetAndClear) {
    for (std::size_t index = 0; index < encoder_shapes().size(); ++index) {
        const AttentionInputs inputs = encoder_inputs(index);
        const AttentionShape& shape = inputs.shape;
        const AttentionPlan plan = plan_attention(shape);
        SCOPED_TRACE(describe(shape));
        for (std::uint32_t head = 0; head < shape.head_count(); ++head) {
            const ReferenceAttention reference = reference_attention(
                inputs.head_slice(inputs.query, head), inputs.head_slice(inputs.key, head),
                inputs.head_slice(inputs.value, head), shape.head_dim, plan.key_block);
            for (std::uint32_t block = 0; block < plan.blocks_per_head(); ++block) {
                const std::size_t first =
                    plan.tensor_offset(head, block) - plan.tensor_offset(head, 0);
                ipu_runner_testing::BitsSeen seen;
                for (std::size_t e = 0; e < std::size_t{plan.rows(block)} * shape.head_dim; ++e) {
                    seen.add(std::bit_cast<std::uint16_t>(
                        static_cast<_Float16>(reference.exact[first + e])));
                }
                EXPECT_EQ(seen.one_way(16), 0u) << "head " << head << ", block " << block
                                                << " on tile " << plan.tile(head, block);
            }
        }
    }
}

}  // namespace
}  // namespace ipu_attention
