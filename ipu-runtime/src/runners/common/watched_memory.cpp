/*
 * Watches tile SRAM around the data a run writes: guard bytes next to each written range, the
 * range's aliases, and the rest of the pages the data occupies. Each expectation becomes a data
 * piece on its tile. The constructor adds, per tile, a layout of guard, alias, untouched and
 * unwritten pieces, sorted by address and shared by tiles with identical ranges. write_sentinels
 * fills guards and in-page aliases with a per-tile pattern before the run. read_back lays every
 * compared piece into one host buffer and reads it from the device. check and check_landed compare
 * that buffer; check also scans unwritten SRAM in chunks and compares resident page counts.
 */
#include "ipu_runner/watched_memory.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>

#include "ipu_exchange/c600_sram.hpp"
#include "ipu_runner/address_aliases.hpp"
#include "ipu_runner/byte_ranges.hpp"
#include "ipu_runner/pattern.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_runner/tile_place.hpp"
#include "ipu_runner/unwritten_sram.hpp"
#include "ipu_sim/tile_memory.hpp"
#include "ipu_text/hex_text.hpp"

namespace ipu_runner {
namespace {

using ipu_card::ByteRange;

constexpr std::uint64_t sram_end = ipu_exchange::c600_tile_sram_bytes;

// Caps end at the SRAM size; a begin equal to that size, such as a guard after data ending at the
// top of SRAM, gives an empty range.
ByteRange clipped(std::uint64_t begin, std::uint64_t end) {
    end = std::min(end, sram_end);
    return {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin)};
}

ByteRange range_of(const TileExpectation& expectation) {
    return {expectation.address, static_cast<std::uint32_t>(expectation.bytes.size())};
}

// Sums the range lengths of anything with a `range` member, here a tile's pieces.
template <typename Pieces>
std::uint64_t total_bytes_of(const Pieces& pieces) {
    std::uint64_t total = 0;
    for (const auto& piece : pieces) {
        total += piece.range.length;
    }
    return total;
}

}  // namespace

// For each merged written range, adds guard_bytes before it and after it, clipped to address zero
// and the SRAM end. A gap to the next range of at most filled_gap_bytes is guarded whole. The data
// itself is then removed, so guards never cover written bytes.
std::vector<ByteRange> guard_ranges(std::span<const ByteRange> written) {
    const std::vector<ByteRange> data =
        merged_ranges(std::vector<ByteRange>(written.begin(), written.end()));
    std::vector<ByteRange> guards;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::uint64_t begin = data[i].address;
        const std::uint64_t end = begin + data[i].length;
        // Subtracting at most `begin` keeps the guard from reaching below address zero; data that
        // starts at 0 gets an empty guard before it.
        guards.push_back(clipped(begin - std::min<std::uint64_t>(begin, guard_bytes), begin));
        guards.push_back(clipped(end, end + guard_bytes));
        // A gap this short is watched in full rather than only along its two edges.
        if (i + 1 < data.size() && data[i + 1].address - end <= filled_gap_bytes) {
            guards.push_back(clipped(end, data[i + 1].address));
        }
    }
    return ranges_without(std::move(guards), data);
}

// The bytes a watch covers: guards, aliases and the written ranges, merged so that overlapping
// bytes count once.
std::uint64_t watched_bytes(std::span<const ByteRange> written) {
    std::vector<ByteRange> watched = guard_ranges(written);
    const std::vector<ByteRange> aliases = alias_ranges(written);
    watched.insert(watched.end(), aliases.begin(), aliases.end());
    watched.insert(watched.end(), written.begin(), written.end());
    return total_bytes(merged_ranges(std::move(watched)));
}

std::vector<std::uint8_t> sentinel_pattern(std::uint16_t tile, ByteRange range) {
    return pattern_bytes({sentinel_stream, tile}, range.address, range.length);
}

// Works out the non-data pieces for one set of data ranges. The pages cover the data plus its
// guards. Aliases outside the guards are split into those inside the pages (alias pieces, which
// get sentinels) and those outside the pages (untouched). What remains of the pages after data,
// guards and in-page aliases is unwritten.
WatchedMemory::Layout WatchedMemory::layout_of(std::span<const ByteRange> data) {
    const std::vector<ByteRange> guards = guard_ranges(data);
    std::vector<ByteRange> written(data.begin(), data.end());
    written.insert(written.end(), guards.begin(), guards.end());
    Layout layout{{}, pages_of(written)};
    const std::vector<ByteRange> aliases = ranges_without(alias_ranges(data), guards);
    const std::vector<ByteRange> untouched = ranges_without(aliases, layout.pages);
    const std::vector<ByteRange> in_pages = ranges_without(aliases, untouched);
    // In-page aliases join `written` so that they are not also listed as unwritten.
    written.insert(written.end(), in_pages.begin(), in_pages.end());
    for (const auto& [ranges, kind] :
         {std::pair{guards, Piece::Kind::guard}, std::pair{in_pages, Piece::Kind::alias},
          std::pair{untouched, Piece::Kind::untouched},
          std::pair{ranges_without(layout.pages, written), Piece::Kind::unwritten}}) {
        for (const ByteRange& range : ranges) {
            layout.pieces.push_back({range, kind, 0});
        }
    }
    return layout;
}

// Groups expectations by tile in order of first appearance; index_of_tile_ maps a logical tile to
// its place in tiles_, and each data piece keeps the index of its expectation.
WatchedMemory::WatchedMemory(std::vector<TileExpectation> expectations)
    : expectations_(std::move(expectations)) {
    for (std::size_t i = 0; i < expectations_.size(); ++i) {
        const auto [where, added] =
            index_of_tile_.try_emplace(expectations_[i].tile, tiles_.size());
        if (added) {
            tiles_.push_back({expectations_[i].tile, {}, {}});
        }
        tiles_[where->second].pieces.push_back({range_of(expectations_[i]), Piece::Kind::data, i});
    }
    // Tiles of one run mostly write the same ranges; their layout is worked out
    // once.
    std::map<std::vector<std::pair<std::uint32_t, std::uint32_t>>, Layout> layouts;
    const auto by_address = [](const Piece& a, const Piece& b) {
        return a.range.address < b.range.address;
    };
    for (WatchedTile& tile : tiles_) {
        // Sorting before building the key lets two tiles whose ranges were given in different
        // orders share one layout.
        std::sort(tile.pieces.begin(), tile.pieces.end(), by_address);
        std::vector<ByteRange> data;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> key;
        for (const Piece& piece : tile.pieces) {
            data.push_back(piece.range);
            key.emplace_back(piece.range.address, piece.range.length);
        }
        auto layout = layouts.find(key);
        if (layout == layouts.end()) {
            layout = layouts.emplace(std::move(key), layout_of(data)).first;
        }
        tile.pieces.insert(tile.pieces.end(), layout->second.pieces.begin(),
                           layout->second.pieces.end());
        // Sorted again after the layout's pieces are added, so that read_back can join pieces that
        // follow each other into one region.
        std::sort(tile.pieces.begin(), tile.pieces.end(), by_address);
        tile.pages = layout->second.pages;
        // page_bytes_ is the sum of every tile's pages, the figure the device's resident bytes
        // must equal.
        page_bytes_ += total_bytes(tile.pages);
    }
}

// A tile with no expectations has no pages, so it counts 0.
std::uint64_t WatchedMemory::page_bytes_on(std::uint16_t logical) const {
    const auto found = index_of_tile_.find(logical);
    return found == index_of_tile_.end() ? 0 : total_bytes(tiles_[found->second].pages);
}

// For each listed tile, builds a tile whose only pieces are unwritten ones covering all SRAM
// outside its pages and known pieces; a tile that is not watched gets its whole SRAM as one
// unwritten piece.
std::vector<WatchedMemory::WatchedTile> WatchedMemory::tiles_to_read_whole(
    std::span<const std::uint16_t> tiles) const {
    std::vector<WatchedTile> more;
    for (const std::uint16_t logical : tiles) {
        WatchedTile tile{logical, {}, {}};
        std::vector<ByteRange> known;
        if (const auto found = index_of_tile_.find(logical); found != index_of_tile_.end()) {
            const WatchedTile& watched = tiles_[found->second];
            tile.pages = watched.pages;
            known = tile.pages;
            for (const Piece& piece : watched.pieces) {
                known.push_back(piece.range);
            }
        }
        for (const ByteRange& range :
             ranges_without({clipped(0, sram_end)}, merged_ranges(known))) {
            tile.pieces.push_back({range, Piece::Kind::unwritten, 0});
        }
        more.push_back(std::move(tile));
    }
    return more;
}

// Writes only guard and in-page alias pieces, and stops at the first write that fails, returning
// that failure.
DeviceStep WatchedMemory::write_sentinels(ipu_sim::Device& device) const {
    for (const WatchedTile& tile : tiles_) {
        for (const Piece& piece : tile.pieces) {
            if (piece.kind != Piece::Kind::guard && piece.kind != Piece::Kind::alias) {
                continue;
            }
            if (auto step = write_tile(device, tile.tile, piece.range.address,
                                       sentinel_pattern(tile.tile, piece.range));
                !step) {
                return step;
            }
        }
    }
    return {};
}

// Lays out one host buffer: the inputs first, then the watched tiles' pieces, then those of
// `more`. read.checked lists what is compared and read.regions what is read, with a tile's
// consecutive pieces merged into one region. sources holds the inputs followed by the
// expectations, so expectation e has source index first_expectation + e.
std::expected<ReadBack, RunnerFailure> WatchedMemory::read_back(
    ipu_sim::Device& device, std::span<const TileExpectation> inputs, bool sentinels_only,
    std::span<const WatchedTile> more) const {
    ReadBack read;
    std::uint32_t total = 0;
    const auto add_region = [&](std::uint16_t tile, std::uint32_t address, std::uint32_t length) {
        read.regions.push_back({tile, address, total, length});
        total += length;
    };
    for (const TileExpectation& input : inputs) {
        const auto length = static_cast<std::uint32_t>(input.bytes.size());
        read.checked.push_back({total, input.address, length,
                                static_cast<std::uint32_t>(read.sources.size()), input.tile,
                                ReadBack::Kind::data});
        // sources keeps pointers into `inputs` and expectations_, so both must outlive the
        // returned ReadBack.
        read.sources.push_back(&input);
        add_region(input.tile, input.address, length);
    }
    const auto first_expectation = static_cast<std::uint32_t>(read.sources.size());
    for (const TileExpectation& expectation : expectations_) {
        read.sources.push_back(&expectation);
    }
    // In the order compared: inputs, then the data in the order of the
    // expectations, then the sentinels tile by tile. The regions are laid out tile
    // by tile, so the data's places are known only once they are.
    const std::size_t data_at = read.checked.size();
    if (!sentinels_only) {
        read.checked.resize(data_at + expectations_.size());
    }
    const auto add_tile = [&](const WatchedTile& tile, bool whole) {
        // follows is true when this tile's previous piece was read, so a piece starting where that
        // region ends extends it. A guard {0x0, 0x100} followed by data {0x100, 0x40}, for
        // example, becomes one 0x140-byte region.
        bool follows = false;
        for (const Piece& piece : tile.pieces) {
            const bool skipped = piece.kind == Piece::Kind::unwritten ||
                                 (sentinels_only && piece.kind == Piece::Kind::data);
            // Tiles read whole keep their unwritten pieces, since those are the ranges they exist
            // to read.
            if (skipped && !whole) {
                follows = false;
                continue;
            }
            const ReadBack::Checked range{
                total,
                piece.range.address,
                piece.range.length,
                first_expectation + static_cast<std::uint32_t>(piece.expectation),
                tile.tile,
                piece.kind};
            if (piece.kind == Piece::Kind::data) {
                read.checked[data_at + piece.expectation] = range;
            } else {
                read.checked.push_back(range);
            }
            // Each checked entry keeps its own offset even when regions merge, because `total`
            // advances by the piece length either way.
            if (follows &&
                read.regions.back().address + read.regions.back().length == piece.range.address) {
                read.regions.back().length += piece.range.length;
                total += piece.range.length;
            } else {
                add_region(tile.tile, piece.range.address, piece.range.length);
            }
            follows = true;
        }
    };
    for (const WatchedTile& tile : tiles_) {
        add_tile(tile, false);
    }
    for (const WatchedTile& tile : more) {
        add_tile(tile, true);
    }

    // A read that leaves the bytes as they were cannot pass: each range starts as
    // the complement of what it must hold.
    read.actual.resize(total);
    for (const ReadBack::Checked& range : read.checked) {
        const std::span<std::uint8_t> bytes(read.actual.data() + range.offset, range.length);
        // fill_expected writes what the range must hold, and the transform then inverts every byte
        // of it.
        read.fill_expected(range, bytes);
        std::ranges::transform(bytes, bytes.begin(),
                               [](std::uint8_t byte) { return static_cast<std::uint8_t>(~byte); });
    }
    // Each region is read straight into its slice of `actual`; the first failed read returns,
    // naming the tile and the address.
    for (const ReadBack::Region& region : read.regions) {
        const std::span<std::uint8_t> bytes(read.actual.data() + region.offset, region.length);
        if (const auto done = device.host_read(physical_tile(region.tile), region.address, bytes);
            !done) {
            return std::unexpected(RunnerFailure::device("D2H read of " + tile_place(region.tile) +
                                                             " at " +
                                                             ipu_text::hex_text(region.address),
                                                         done.error()));
        }
    }
    return read;
}

// A check that reads the inputs plus the sentinel, alias and untouched pieces, skipping the run's
// data, and returns the number of bytes read.
std::expected<std::size_t, RunnerFailure> WatchedMemory::check_landed(
    ipu_sim::Device& device, std::span<const TileExpectation> inputs) const {
    const auto read = read_back(device, inputs, true, {});
    if (!read) {
        return std::unexpected(read.error());
    }
    if (auto mismatch = first_difference(*read, device, nullptr)) {
        return std::unexpected(std::move(*mismatch));
    }
    return read->actual.size();
}

// Scans each tile's unwritten pieces in chunks. For the first tile with a chunk that is not all
// fill, returns a tile holding just that chunk as an unwritten piece; when everything reads as
// fill, returns nullopt.
std::expected<std::optional<WatchedMemory::WatchedTile>, RunnerFailure>
WatchedMemory::first_written(ipu_sim::Device& device, std::span<const WatchedTile> tiles) {
    for (const WatchedTile& tile : tiles) {
        std::vector<ByteRange> unwritten;
        for (const Piece& piece : tile.pieces) {
            if (piece.kind == Piece::Kind::unwritten) {
                unwritten.push_back(piece.range);
            }
        }
        const auto chunk = first_written_chunk(device, tile.tile, unwritten);
        if (!chunk) {
            return std::unexpected(chunk.error());
        }
        if (*chunk) {
            return WatchedTile{tile.tile, {{(*chunk)->range, Piece::Kind::unwritten, 0}}, {}};
        }
    }
    return std::nullopt;
}

// The full check after a run: data, guards, aliases and untouched pieces are compared once.
// Unwritten SRAM is then scanned, first on the watched tiles and then across the whole SRAM
// outside the pages of up to three tiles that hold more pages than expected.
std::expected<std::size_t, RunnerFailure> WatchedMemory::check(
    ipu_sim::Device& device, const ipu_card::Program& program) const {
    const auto read = read_back(device, {}, false, {});
    if (!read) {
        return std::unexpected(read.error());
    }
    if (auto mismatch = first_difference(*read, device, &program)) {
        return std::unexpected(std::move(*mismatch));
    }
    // What the run never wrote is only read in chunks, and read back with the rest
    // once a chunk differs, to say where its bytes belong.
    const PageBytes pages = [this](std::uint16_t logical) { return page_bytes_on(logical); };
    const std::vector<std::uint16_t> holding_more = tiles_holding_more(device, page_bytes_, pages);
    const std::vector<WatchedTile> more = tiles_to_read_whole(holding_more);
    // At most one differing chunk per group is read back with the rest and compared.
    for (const std::span<const WatchedTile> tiles : {std::span(tiles_), std::span(more)}) {
        const auto written = first_written(device, tiles);
        if (!written) {
            return std::unexpected(written.error());
        }
        if (!*written) {
            continue;
        }
        const auto again = read_back(device, {}, false, std::span(&**written, 1));
        if (!again) {
            return std::unexpected(again.error());
        }
        if (auto mismatch = first_difference(*again, device, &program)) {
            return std::unexpected(std::move(*mismatch));
        }
    }
    // Reached with no differing byte found; pages resident beyond page_bytes_ still fail the
    // check.
    if (device.resident_bytes() != page_bytes_) {
        return std::unexpected(pages_beyond_the_run(device, page_bytes_, pages, holding_more));
    }
    // The count includes the unwritten pieces, which were scanned in chunks rather than compared
    // in the main read.
    return checked_bytes();
}

std::uint64_t WatchedMemory::checked_bytes() const {
    std::uint64_t total = 0;
    for (const WatchedTile& tile : tiles_) {
        total += total_bytes_of(tile.pieces);
    }
    return total;
}

}  // namespace ipu_runner
