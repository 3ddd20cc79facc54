#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "ipu_card/codelet.hpp"
#include "ipu_card/program.hpp"
#include "ipu_runner/tile_reports.hpp"

namespace ipu_runner {

// The background: what a runner puts into memory it watches but does not mean to
// write, before its work, so that it can tell afterwards that nothing wrote there.
// A card's memory holds whatever power-on or an earlier program left in it, so a
// runner never counts on what it did not write itself. The background of a place
// depends on its tile and its address (pattern.hpp), so bytes that land at the
// wrong address or on the wrong tile show, and so do address bits that a decoder
// gets wrong.

// The pattern stream of every background.
inline constexpr std::uint32_t background_stream = 0x5e47;

// The background of logical `tile` from `address` on, into `bytes`.
void fill_background(std::uint16_t tile, std::uint32_t address, std::span<std::uint8_t> bytes);

// The background of a host buffer, which the host writes before tiles send to it,
// so that bytes no tile sent, or sent to the wrong place, show.
void fill_host_background(std::span<std::uint8_t> buffer);

// A codelet "fill_background" on logical `tile` that writes its background over
// `ranges`: whole 32-bit words where they fit, single bytes at ragged ends.
ipu_card::Codelet background_fill(std::uint16_t tile, std::vector<ipu_card::ByteRange> ranges);

// What a tile's background check leaves at its report address (tile_reports.hpp):
// four little-endian 32-bit words, the tile's physical number, how many bytes of
// its background were wrong, the first wrong address (0 when none), and
// report_marker.
inline constexpr std::uint32_t report_marker = 0x42474b52;
using BackgroundReport = std::array<std::uint8_t, report_bytes>;

// The report of a check that found the whole background of logical `tile` intact.
BackgroundReport intact_report(std::uint16_t tile);

// A codelet "check_background" on logical `tile` that compares `ranges` with the
// tile's background and writes its report at `report_address`, a 16-byte-aligned
// place that may lie inside `ranges` (the check reads it before it reports).
ipu_card::Codelet background_check(std::uint16_t tile, std::vector<ipu_card::ByteRange> ranges,
                                   std::uint32_t report_address);

}  // namespace ipu_runner
