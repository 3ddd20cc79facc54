#include "attention_plan.hpp"

#include <algorithm>
#include <cassert>

#include "ipu_exchange/c600_sram.hpp"
#include "ipu_exchange/topology.hpp"

namespace ipu_attention {

std::uint32_t AttentionPlan::rows(std::uint32_t block) const {
    return std::min(query_block, shape.sequence - block * query_block);
}

std::uint16_t AttentionPlan::tile(std::uint32_t head, std::uint32_t block) const {
    const std::uint64_t item = std::uint64_t{head} * blocks_per_head() + block;
    return static_cast<std::uint16_t>(item * ipu_exchange::c600_tile_count / tile_count());
}

TilePlace AttentionPlan::output_place(std::size_t index) const {
    const std::size_t d = shape.head_dim;
    const auto head = static_cast<std::uint32_t>(index / shape.head_elements());
    const std::size_t token = index / d % shape.sequence;
    const std::size_t row_in_block = token % query_block;
    return TilePlace{
        tile(head, static_cast<std::uint32_t>(token / query_block)),
        output_address() + static_cast<std::uint32_t>((row_in_block * d + index % d) * 2)};
}

AttentionPlan plan_attention(const AttentionShape& shape) {
    const AttentionPlan plan{shape, 32, 64};
    assert(plan.tile_count() <= ipu_exchange::c600_tile_count);
    assert(plan.output_address() + std::uint64_t{plan.query_block} * shape.head_dim * 2 <=
           ipu_exchange::c600_tile_sram_bytes);
    return plan;
}

}  // namespace ipu_attention
