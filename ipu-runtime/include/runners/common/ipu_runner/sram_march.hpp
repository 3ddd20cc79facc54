#pragma once

#include <cstdint>
#include <span>

#include "ipu_card/card.hpp"
#include "ipu_runner/tile_io.hpp"

namespace ipu_runner {

// The march: every bit of every 32-bit word of a tile's SRAM written with 0 and
// with 1 and read back. The words it writes depend on the tile and the address
// (march_word), so that a cell stuck at either value, a word that takes another's
// value and an address decoder that maps two addresses onto one word all show.
//
// One codelet "march_sram" per tile, over the tile's whole SRAM: ascending, it
// writes march_word of every address; ascending again, it reads each word back
// and writes its complement; ascending once more, it reads every complement back
// and clears the word. It reports (tile_reports.hpp) four little-endian words at
// address 0: the tile's physical number with the pass in its upper half (1 for
// the words, 2 for their complements; 0 when every word read back right), how
// many words read back wrong, the first one's address, and what it held.
std::uint32_t march_word(std::uint16_t tile, std::uint32_t address);

// Marches the SRAM of `tiles` (logical), all at once, and names the first tile in
// their order whose march went wrong: "SRAM march, words: first mismatch at tile
// 5 (physical 69, ...), address 0x1c3a: expected 0x5e, actual 0x5a (bits 0x04)",
// with the address bit a decoder got wrong when the word read back is the one
// meant for that address with one bit flipped, and the other tiles whose march
// went wrong. Leaves every marched tile's SRAM cleared but for its report.
DeviceStep march_sram(ipu_card::Card& card, std::span<const std::uint16_t> tiles);

}  // namespace ipu_runner
