/*
 * Builds a compute codelet that writes the pattern for `source` over `range` of a tile. Its bytes
 * match what pattern_bytes gives the host for the same source and address.
 */
#include "ipu_runner/pattern_codelet.hpp"

#include "ipu_runner/physical_tile.hpp"

namespace ipu_runner {

ipu_card::Codelet pattern_codelet(std::uint16_t tile, PatternSource source,
                                  ipu_card::ByteRange range) {
    // The codelet is placed on the physical tile and costed as a copy of range.length bytes. Its
    // body captures `source` and `range` by value.
    return {
        .kernel = "init_pattern",
        .tile = physical_tile(tile),
        .inputs = {},
        .outputs = {range},
        .cost_class = ipu_card::CostClass::Copy,
        .work = range.length,
        .body =
            [source, range](ipu_card::TileView& view) {
                const auto bytes = pattern_bytes(source, range.address, range.length);
                view.write(range.address, std::span<const std::uint8_t>(bytes));
            },
    };
}

}  // namespace ipu_runner
