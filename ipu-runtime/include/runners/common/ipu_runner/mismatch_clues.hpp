#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ipu_runner/expected_image.hpp"
#include "ipu_sim/program.hpp"

namespace ipu_runner {

// Clues to where a wrong byte came from, for the end of a first-difference line:
// the card's owner needs to know which tile, which path or which address bit is
// broken, and the tile where a difference shows is often not the one at fault.

// Where the byte at `address` of physical tile `physical` last came from in
// `program`: the last transfer that delivers it, as "received in superstep 2 from
// tile 12 (physical 548, row 8 column 36 lane 0) address 0x4010" (the sender's
// address of that very byte). Nothing when no transfer delivers it.
std::optional<std::string> delivery_clue(const ipu_sim::Program& program, std::uint16_t physical,
                                         std::uint32_t address);

// Reads `length` bytes of a logical tile's SRAM from the device; nothing when the
// device refuses.
using TileReader = std::function<std::optional<std::vector<std::uint8_t>>(TileAddress place,
                                                                          std::uint32_t length)>;

// What the bytes read around a wrong one say, given `actual`: the bytes read from
// `window` on (the 32-bit word holding the wrong byte, and up to one word more).
// Tried in this order, the first that holds is the clue:
//   - they are the bytes expected at the window's address with one address bit
//     (2 to 19) flipped: "these bytes belong at address 0x3f20 (address bit 5)";
//   - the bytes expected in the window's word are found, read from the device, at
//     its address with one bit flipped: "the bytes meant for it are at address
//     0x1c (address bit 15)";
//   - they are expected at one other place of the run, on this tile or another:
//     "these bytes belong at address 0x400" or "these bytes belong on tile 12
//     (physical 548, row 8 column 36 lane 0) at address 0x400";
//   - they all read as SRAM never written: "it reads as never-written SRAM".
// Bytes that are all alike say nothing of where they belong and are never matched.
// Nothing when no clue holds (a flipped data bit, for one).
std::optional<std::string> address_clue(TileAddress window, std::span<const std::uint8_t> actual,
                                        const ExpectedImage& expected, const TileReader& read);

// The other tiles on which a check found a difference too (`tiles`, not empty), in
// the order found: "2 more tiles differ: tile 5 (physical 69, ...) and tile 9
// (physical 133, ...)" for up to three, "57 more tiles differ" beyond. A fault
// that moves data leaves it wrong in two places, and a fault of one part of the
// chip leaves few tiles wrong: both show here.
std::string other_tiles_clue(std::span<const std::uint16_t> tiles);

}  // namespace ipu_runner
