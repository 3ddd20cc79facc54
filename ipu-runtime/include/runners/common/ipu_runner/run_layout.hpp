#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ipu_card/codelet.hpp"
#include "ipu_runner/tile_io.hpp"

namespace ipu_runner {

// Bytes on each side of a written range that the background covers in any case:
// one host packet's payload, so a transfer that starts or ends a packet out of
// place lands on them.
inline constexpr std::uint32_t guard_bytes = 256;

// A gap between two written ranges of one tile up to this long is a guard whole.
inline constexpr std::uint32_t filled_gap_bytes = 4096;

// The background covers whole blocks of this size around what a run writes.
inline constexpr std::uint32_t watched_block_bytes = 4096;

// Bytes of a logical tile that a run writes without the runner knowing their
// values in advance (a program's scratch, results checked another way).
struct TileClaim {
    std::uint16_t tile;
    ipu_card::ByteRange range;
};

// What a run leaves on one logical tile, and the background the runner watches
// around it. Every set is merged (byte_ranges.hpp); `background` and the written
// sets share no byte.
struct TileLayout {
    std::uint16_t tile;
    std::vector<ipu_card::ByteRange> written;     // data and claims
    std::vector<ipu_card::ByteRange> guards;      // guard_bytes beside them, near gaps
    std::vector<ipu_card::ByteRange> aliases;     // their address aliases (address_aliases.hpp)
    std::vector<ipu_card::ByteRange> background;  // blocks, guards and aliases, unwritten
    // A 16-byte-aligned place of `background` where the tile's check reports;
    // nothing when the run writes every byte the runner would watch.
    std::optional<std::uint32_t> report_address;

    // What the background byte at `address` is, for a mismatch line: "guard beside
    // written data", "address-alias sentinel" or "background of a block the run
    // writes into".
    std::string_view background_name(std::uint32_t address) const;
};

// For the ranges `written` on one tile: guard_bytes on both sides of each and
// every gap between two of them up to filled_gap_bytes, inside SRAM and outside
// the written bytes.
std::vector<ipu_card::ByteRange> guard_ranges(std::span<const ipu_card::ByteRange> written);

// The layout of every logical tile on which a run writes the bytes of
// `expectations` or `claims`, in the order the tiles first appear (expectations
// first). Ranges of one tile may touch but not overlap.
std::vector<TileLayout> plan_layout(std::span<const TileExpectation> expectations,
                                    std::span<const TileClaim> claims);

}  // namespace ipu_runner
