#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "ipu_runner/tile_io.hpp"
#include "ipu_sim/codelet.hpp"

namespace ipu_runner {

// Bytes on each side of a written range that a run fills with sentinels: one
// host packet's payload, so a transfer that starts or ends a packet out of place
// lands on them.
inline constexpr std::uint32_t guard_bytes = 256;

// A gap between two written ranges of one tile up to this long is filled whole.
inline constexpr std::uint32_t filled_gap_bytes = 4096;

// The pattern stream of every sentinel (pattern.hpp).
inline constexpr std::uint32_t sentinel_stream = 0x5e47;

// For the ranges `written` on one tile: guard_bytes on both sides of each and
// every gap between two of them up to filled_gap_bytes, inside SRAM and outside
// the written bytes, as a merged set (byte_ranges.hpp).
std::vector<ipu_sim::ByteRange> guard_ranges(std::span<const ipu_sim::ByteRange> written);

// Bytes a WatchedMemory reads back on a tile that holds `written`: the written
// bytes, their guard ranges and their alias ranges.
std::uint64_t watched_bytes(std::span<const ipu_sim::ByteRange> written);

// The sentinel bytes of `range` on logical tile `tile`. They depend on the tile and
// on each byte's address, so sentinels that land on each other's place show.
std::vector<std::uint8_t> sentinel_pattern(std::uint16_t tile, ipu_sim::ByteRange range);

// Everything a run leaves on the tiles it writes, and the memory it watches
// around that: its guard ranges and its alias ranges (address_aliases.hpp), on
// every tile it writes. Before the work a run writes the sentinels: every guard,
// and every alias that lies in an SRAM page (ipu_sim::sram_page_bytes) the tile
// holds data or guards in. An alias in any other page stays unwritten and must
// still read as never written (ipu_sim::unwritten_sram_fill), so the run
// allocates no page of SRAM beyond its own. After the work it reads every
// tile's data, sentinels and unwritten aliases back in contiguous ranges and
// compares each byte.
class WatchedMemory {
  public:
    // `expectations` are the bytes each tile must hold at the end, and the
    // ranges the run writes; ranges of one tile must not overlap.
    explicit WatchedMemory(std::vector<TileExpectation> expectations);

    // H2D of every tile's sentinels, not fenced.
    DeviceStep write_sentinels(ipu_sim::Device& device) const;

    // D2H and comparison of every watched byte, tile by tile in order of first
    // appearance, each tile in address order. A mismatch names the check of the
    // expectation it falls in, or "guard beside written data", "address-alias
    // sentinel" or "never-written address alias". Returns the number of bytes
    // checked.
    std::expected<std::size_t, RunnerFailure> check(ipu_sim::Device& device) const;

    // The number of bytes check() reads and compares.
    std::uint64_t checked_bytes() const;

  private:
    // One range of a tile that check() reads, and what it must hold.
    struct Piece {
        enum class Kind { data, guard, alias, untouched };
        ipu_sim::ByteRange range;
        Kind kind;
        std::size_t expectation;  // index into expectations_, for data
    };

    struct WatchedTile {
        std::uint16_t tile;
        std::vector<Piece> pieces;  // disjoint, in address order
    };

    // The guard, alias and untouched pieces of a tile that holds `data`.
    static std::vector<Piece> sentinel_pieces(std::span<const ipu_sim::ByteRange> data);

    // The bytes `piece` of `tile` must hold.
    std::vector<std::uint8_t> expected_bytes(std::uint16_t tile, const Piece& piece) const;

    // Reads `pieces` of `tile`, which follow one another without a gap, at once.
    DeviceStep check_region(ipu_sim::Device& device, const WatchedTile& tile,
                            std::span<const Piece> pieces) const;

    std::vector<TileExpectation> expectations_;
    std::vector<WatchedTile> tiles_;
};

}  // namespace ipu_runner
