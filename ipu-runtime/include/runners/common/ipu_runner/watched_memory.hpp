#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "ipu_card/codelet.hpp"
#include "ipu_card/program.hpp"
#include "ipu_runner/read_back.hpp"
#include "ipu_runner/tile_io.hpp"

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
std::vector<ipu_card::ByteRange> guard_ranges(std::span<const ipu_card::ByteRange> written);

// Bytes a WatchedMemory reads back on a tile that holds `written`: the written
// bytes, their guard ranges and their alias ranges.
std::uint64_t watched_bytes(std::span<const ipu_card::ByteRange> written);

// The sentinel bytes of `range` on logical tile `tile`. They depend on the tile and
// on each byte's address, so sentinels that land on each other's place show.
std::vector<std::uint8_t> sentinel_pattern(std::uint16_t tile, ipu_card::ByteRange range);

// Everything a run leaves on the tiles it writes, and the memory it watches
// around that: its guard ranges and its alias ranges (address_aliases.hpp), on
// every tile it writes. Before the work a run writes the sentinels: every guard,
// and every alias that lies in an SRAM page (ipu_sim::sram_page_bytes) the tile
// holds data or guards in. An alias in any other page stays unwritten and must
// still read as never written (ipu_sim::unwritten_sram_fill), so the run
// allocates no page of SRAM beyond its own, and so does every other byte of the
// pages it writes into. Once the host's writes have landed, and again after the
// work, it reads the memory back and compares each byte. After the work, no other
// page of any tile may hold anything either: the device must hold exactly the
// run's pages (ipu_sim::Device::resident_bytes), which covers the SRAM of the
// whole chip without reading it.
//
// A mismatch is one line (mismatch.hpp) that names the check of the expectation
// it falls in, or "guard beside written data", "address-alias sentinel",
// "never-written address alias" or "SRAM the run never wrote", and ends with the
// clues to where its bytes came from (mismatch_clues.hpp).
class WatchedMemory {
  public:
    // `expectations` are the bytes each tile must hold at the end, and the
    // ranges the run writes; ranges of one tile must not overlap. Give them in the
    // order their data is made (inputs before what is computed from them), so that
    // the first difference is the earliest stage that went wrong.
    explicit WatchedMemory(std::vector<TileExpectation> expectations);

    // H2D of every tile's sentinels, not fenced.
    DeviceStep write_sentinels(ipu_sim::Device& device) const;

    // After the host wrote the sentinels and `inputs` (bytes a tile must hold
    // before the work, inside the ranges of the expectations) and fenced, and
    // before any program runs: D2H and comparison of each input, then of every
    // sentinel, tile by tile. A write that has not landed, or landed elsewhere,
    // shows here, before a program could use or overwrite it. Returns the number
    // of bytes checked.
    std::expected<std::size_t, RunnerFailure> check_landed(
        ipu_sim::Device& device, std::span<const TileExpectation> inputs) const;

    // After the work: D2H of every watched byte, then comparison of the
    // expectations in their order, then of the sentinels, tile by tile in order of
    // first appearance, each tile in address order; then of the rest of the run's
    // pages in the same order. When the device holds more SRAM than the run's
    // pages, the first few tiles (in logical order) that hold more than their
    // share are read whole outside the run's pages and compared last; pages that
    // hold more, but only bytes that read as never written, fail the check all the
    // same. A mismatch in data that an exchange of `program`
    // delivered also says where it was sent from. Returns the number of bytes
    // checked.
    std::expected<std::size_t, RunnerFailure> check(ipu_sim::Device& device,
                                                    const ipu_card::Program& program) const;

    // The number of bytes check() reads and compares.
    std::uint64_t checked_bytes() const;

  private:
    // One range of a tile that is read back, and what it must hold.
    struct Piece {
        using Kind = ReadBack::Kind;
        ipu_card::ByteRange range;
        Kind kind;
        std::size_t expectation;  // index into expectations_, for data
    };

    // What a run leaves on one tile besides its data.
    struct Layout {
        std::vector<Piece> pieces;               // guard, alias, untouched and unwritten
        std::vector<ipu_card::ByteRange> pages;  // the SRAM pages it writes into
    };

    struct WatchedTile {
        std::uint16_t tile;
        std::vector<Piece> pieces;  // disjoint, in address order
        std::vector<ipu_card::ByteRange> pages;
    };

    // What a run leaves on a tile where it writes `data`.
    static Layout layout_of(std::span<const ipu_card::ByteRange> data);

    // The bytes of the run's pages on logical tile `logical`.
    std::uint64_t page_bytes_on(std::uint16_t logical) const;

    // Logical `tiles` that hold more SRAM than the run's pages on them
    // (tiles_holding_more(), unwritten_sram.hpp), each with everything outside
    // those pages and its pieces as unwritten pieces.
    std::vector<WatchedTile> tiles_to_read_whole(std::span<const std::uint16_t> tiles) const;

    // The first chunk of the unwritten pieces of `tiles`, in order, that holds other
    // bytes than never-written ones, as a tile with that one piece; nothing when
    // every byte reads as never written.
    static std::expected<std::optional<WatchedTile>, RunnerFailure> first_written(
        ipu_sim::Device& device, std::span<const WatchedTile> tiles);

    // D2H of `inputs`, then of every piece but the unwritten ones (only the
    // sentinels when `sentinels_only`), tile by tile, then of every piece of `more`,
    // in ranges as long as the pieces follow one another; compared in the order
    // check() documents.
    std::expected<ReadBack, RunnerFailure> read_back(ipu_sim::Device& device,
                                                     std::span<const TileExpectation> inputs,
                                                     bool sentinels_only,
                                                     std::span<const WatchedTile> more) const;

    std::vector<TileExpectation> expectations_;
    std::vector<WatchedTile> tiles_;
    std::map<std::uint16_t, std::size_t> index_of_tile_;  // logical tile to its index
    std::uint64_t page_bytes_ = 0;                        // of the pages of every tile
};

}  // namespace ipu_runner
