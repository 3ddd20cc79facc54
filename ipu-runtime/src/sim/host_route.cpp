/*
 * Maps a host packet's tile route to a physical tile number, or to nothing when any route field is
 * out of range.
 */
#include "ipu_sim/host_route.hpp"

#include "ipu_exchange/topology.hpp"

namespace ipu_sim {

std::optional<std::uint16_t> route_destination(ipu_card::TileRoute route) {
    const bool row_ok = route.row < ipu_exchange::c600_rows;
    const bool column_ok =
        route.column < ipu_exchange::c600_row_positions && (route.column & 0b10u) == 0;
    const bool lane_ok = route.lane <= 1;
    if (!row_ok || !column_ok || !lane_ok) {
        return std::nullopt;
    }
    // Lane 1 adds two positions, so column 1 on lane 1 reaches position 3 of its row.
    return static_cast<std::uint16_t>(route.row * ipu_exchange::c600_row_positions + route.column +
                                      route.lane * 2u);
}

}  // namespace ipu_sim
