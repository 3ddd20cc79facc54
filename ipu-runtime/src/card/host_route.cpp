/*
 * Turns a physical tile number into a host route, refusing numbers at or past the tile count.
 */
#include "ipu_card/host_route.hpp"

#include "ipu_exchange/topology.hpp"

namespace ipu_card {

std::expected<TileRoute, CardError> route_to_tile(std::uint16_t physical) {
    if (physical >= ipu_exchange::c600_tile_count) {
        return std::unexpected(CardError::Tile{physical});
    }
    // The column keeps bits 0 and 2 to 5 and the lane takes bit 1: tile 6 (0b110) gives column 4,
    // lane 1.
    return TileRoute{
        .row = static_cast<std::uint8_t>(ipu_exchange::c600_row(physical)),
        .column = static_cast<std::uint8_t>(physical & 0b111101u),
        .lane = static_cast<std::uint8_t>((physical >> 1) & 1u),
    };
}

}  // namespace ipu_card
