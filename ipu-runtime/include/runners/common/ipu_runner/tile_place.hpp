#pragma once

#include <cstdint>
#include <string>

namespace ipu_runner {

// How every runner line names a logical tile: its logical number, its physical
// number and the host route fields of that number, for example "tile 1471
// (physical 63, row 0 column 61 lane 1)". A tile with no physical number (1472 and
// up) is shown as "tile 1472 (physical 1472)", without route fields.
std::string tile_place(std::uint16_t logical);

// The same for a physical number the device uses, when its logical number is
// needed too: "tile 1471 (physical 63, row 0 column 61 lane 1)".
std::string physical_tile_place(std::uint16_t physical);

}  // namespace ipu_runner
