/*
 * Formats tile places for messages, giving the logical number, the physical number and, where the
 * host route knows it, the row, column and lane.
 */
#include "ipu_runner/tile_place.hpp"

#include <array>

#include "ipu_card/host_route.hpp"
#include "ipu_runner/physical_tile.hpp"

namespace ipu_runner {
namespace {

using ipu_exchange::c600_tile_count;

// logical_of[p]: the logical tile whose physical number is p.
const std::array<std::uint16_t, c600_tile_count> logical_of = [] {
    std::array<std::uint16_t, c600_tile_count> table{};
    for (std::uint16_t logical = 0; logical < c600_tile_count; ++logical) {
        // Inverts physical_tile; entries that no logical tile maps to stay 0.
        table[physical_tile(logical)] = logical;
    }
    return table;
}();

std::string place(std::uint16_t logical, std::uint16_t physical) {
    std::string text = "tile " + std::to_string(logical) + " (physical " + std::to_string(physical);
    // Without a route, the text just closes after the physical number.
    if (const auto route = ipu_card::route_to_tile(physical)) {
        text += ", row " + std::to_string(route->row) + " column " + std::to_string(route->column) +
                " lane " + std::to_string(route->lane);
    }
    return text + ")";
}

}  // namespace

std::string tile_place(std::uint16_t logical) {
    return place(logical, physical_tile(logical));
}

std::string physical_tile_place(std::uint16_t physical) {
    // A physical number beyond the table is shown as its own logical number.
    return place(physical < c600_tile_count ? logical_of[physical] : physical, physical);
}

}  // namespace ipu_runner
