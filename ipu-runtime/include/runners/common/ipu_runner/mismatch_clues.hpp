#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ipu_card/program.hpp"
#include "ipu_runner/tile_image.hpp"

namespace ipu_runner {

// Clues to where a wrong byte came from, for the end of a first-difference line:
// the card's owner needs to know which tile, which path or which address bit is
// broken, and the tile where a difference shows is often not the one at fault.

// The transfer of a program that last delivered a byte.
struct Delivery {
    std::size_t superstep;
    std::size_t transfer;          // index in the superstep's exchange
    std::uint16_t sender;          // physical
    std::uint32_t source_address;  // the sender's address of that very byte
};

// The last transfer of `program` that delivers the byte at `address` of physical
// tile `physical`; nothing when no transfer delivers it.
std::optional<Delivery> last_delivery(const ipu_card::Program& program, std::uint16_t physical,
                                      std::uint32_t address);

// "received in superstep 2 from tile 12 (physical 548, row 8 column 36 lane 0)
// address 0x4010".
std::string delivery_clue(const Delivery& delivery);

// The other transfers of the delivery's superstep into the same tile (logical
// `tile`) whose copies differ between `expected` and `actual` too, as "in that
// superstep the bytes from tile 7 (physical ...) differ too" (up to three senders,
// counted beyond); nothing when none does. Streams that meet at one port corrupt
// each other, and a transfer sent at the wrong time shows in its partner's bytes.
std::optional<std::string> partner_clue(const ipu_card::Program& program, const Delivery& delivery,
                                        std::uint16_t tile, const TileImage& expected,
                                        const TileImage& actual);

// Whether a place of a logical tile lies in bytes that a transfer of `program`
// sends. What a transfer sends is expected at its receivers too, so wrong bytes
// found both there and at a receiver belong at the receiver.
std::function<bool(TileAddress)> sent_from(const ipu_card::Program& program);

// Reads `length` bytes of a logical tile's SRAM from the device; nothing when the
// device refuses.
using TileReader = std::function<std::optional<std::vector<std::uint8_t>>(TileAddress place,
                                                                          std::uint32_t length)>;

// What the bytes read around a wrong one say.
struct AddressClue {
    std::string text;
    // Whether it names one address bit: the bytes are where they would be with
    // that bit flipped.
    bool names_bit;
};

// The clue of `actual`: the bytes read from `window` on (the 32-bit word holding
// the wrong byte, and up to one word more). Tried in this order, the first that
// holds is the clue:
//   - they are the bytes expected at the window's address with one address bit
//     (2 to 19) flipped: "these bytes belong at address 0x3f20 (address bit 5)";
//   - the bytes expected in the window's word are found, read from the card, at
//     its address with one bit flipped: "the bytes meant for it are at address
//     0x1c (address bit 15)";
//   - they are expected at one other place of the run, on this tile or another,
//     passing over the places for which `sent` holds (when given): "these bytes
//     belong at address 0x400" or "these bytes belong on tile 12 (physical 548,
//     row 8 column 36 lane 0) at address 0x400";
//   - the card holds the same bytes, read from it, at the window's address with
//     one bit flipped, as when a decoder maps both addresses to one word: "the
//     same bytes are at address 0x0 (address bit 12)";
//   - they are the background of the window's place (background.hpp), which the
//     runner wrote there before the work: "it holds the background put there
//     before the work".
// Bytes that are all alike say nothing of where they belong and are never matched.
// Nothing when no clue holds (a flipped data bit, for one).
std::optional<AddressClue> address_clue(TileAddress window, std::span<const std::uint8_t> actual,
                                        const TileImage& expected, const TileReader& read,
                                        const std::function<bool(TileAddress)>& sent = nullptr);

// The other tiles on which a check found a difference too (`tiles`, not empty), in
// the order found: "2 more tiles differ: tile 5 (physical 69, ...) and tile 9
// (physical 133, ...)" for up to three, "57 more tiles differ" beyond. A fault
// that moves data leaves it wrong in two places, and a fault of one part of the
// chip leaves few tiles wrong: both show here.
std::string other_tiles_clue(std::span<const std::uint16_t> tiles);

}  // namespace ipu_runner
