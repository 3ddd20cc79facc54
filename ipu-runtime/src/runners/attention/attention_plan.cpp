/*
 * Works out where each piece of one shape's attention lives: how many query rows a block has,
 * which logical tile runs it, and where an output element sits on that tile. plan_attention fixes
 * the block sizes and asserts that the plan fits the chip.
 */
#include "attention_plan.hpp"

#include <algorithm>
#include <cassert>

#include "ipu_exchange/c600_sram.hpp"
#include "ipu_exchange/topology.hpp"

namespace ipu_attention {

std::uint32_t AttentionPlan::rows(std::uint32_t block) const {
    // Full blocks have query_block rows and the last has whatever remains, so sequence 100 with
    // blocks of 32 gives 32, 32, 32 and 4 rows. Valid only for block below blocks_per_head().
    return std::min(query_block, shape.sequence - block * query_block);
}

std::uint16_t AttentionPlan::tile(std::uint32_t head, std::uint32_t block) const {
    // Item i of the tile_count() pairs goes to floor(i * chip tiles / tile_count()). As
    // tile_count() is at most the chip's tiles, consecutive items land at least one tile apart and
    // no two share a tile. The product is taken in 64 bits.
    const std::uint64_t item = std::uint64_t{head} * blocks_per_head() + block;
    return static_cast<std::uint16_t>(item * ipu_exchange::c600_tile_count / tile_count());
}

AttentionPlan::HeadBlock AttentionPlan::head_block(std::size_t index) const {
    // Drops the feature, then wraps the token within its head. With head_dim 64 and sequence 100,
    // index 7000 is token 109 overall, which is token 9 of its head, in block 0.
    const std::size_t token = index / shape.head_dim % shape.sequence;
    return HeadBlock{static_cast<std::uint32_t>(index / shape.head_elements()),
                     static_cast<std::uint32_t>(token / query_block)};
}

TilePlace AttentionPlan::output_place(std::size_t index) const {
    const HeadBlock at = head_block(index);
    // A block's rows are contiguous both in the tensor and in the tile's output rows, so the
    // element's offset within its block, at 2 bytes each, places it there.
    const std::size_t offset = index - tensor_offset(at.head, at.block);
    return TilePlace{tile(at.head, at.block),
                     output_address() + static_cast<std::uint32_t>(offset * 2)};
}

AttentionPlan plan_attention(const AttentionShape& shape) {
    const AttentionPlan plan{shape, 32, 64};
    // Output rows are the last region of the layout, so checking that a full block of them ends
    // within SRAM covers the keys, values and queries too.
    assert(plan.tile_count() <= ipu_exchange::c600_tile_count);
    assert(plan.output_address() + std::uint64_t{plan.query_block} * shape.head_dim * 2 <=
           ipu_exchange::c600_tile_sram_bytes);
    return plan;
}

}  // namespace ipu_attention
