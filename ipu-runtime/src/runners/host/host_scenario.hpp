#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host_settings.hpp"
#include "ipu_card/codelet.hpp"

namespace ipu_host_runner {

// Everything a run does, worked out from its settings before the device is touched.
// Tiles are logical numbers.
struct HostScenario {
    HostSettings settings;
    // relay_tiles[i] receives the data of settings.tiles[i]; empty on a direct path.
    std::vector<std::uint16_t> relay_tiles;
    // The ranges each tile under test carries down the path, the same on every
    // tile: the range of the settings first, then the extra shapes
    // (transfer_ranges).
    std::vector<ipu_card::ByteRange> ranges;
    // The tiles that hold the result also send it to one host buffer, each to its
    // own part (its ranges one after the other): when asked for, when several tiles are under test,
    // and after H2D (the tile's own view of what the host wrote, which a packet delivered to the
    // wrong tile and read back from there would not match).
    bool device_sends;

    // The tiles that hold the result at the end: the relay tiles on a relayed
    // path, the tiles under test otherwise.
    std::span<const std::uint16_t> final_tiles() const;

    // Bytes of all ranges of one tile.
    std::uint32_t bytes_per_tile() const;
};

HostScenario build_host_scenario(HostSettings settings);

// A distinct partner for each tile, outside `tiles`: for tile t the first free tile
// of t + 736, t + 737, ... (modulo 1472), so partners sit half the chip away.
// Needs at most 736 tiles.
std::vector<std::uint16_t> relay_partners(std::span<const std::uint16_t> tiles);

}  // namespace ipu_host_runner
