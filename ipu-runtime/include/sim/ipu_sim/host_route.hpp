#pragma once

#include <cstdint>
#include <optional>

#include "ipu_card/host_route.hpp"

namespace ipu_sim {

// The tile a packet with these fields reaches, each field decoded on its own as the
// fabric does; nothing when the row is 23 or more, the column has bit 1 set or is
// 64 or more, or the lane is above 1.
std::optional<std::uint16_t> route_destination(ipu_card::TileRoute route);

}  // namespace ipu_sim
