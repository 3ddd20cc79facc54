#include "ipu_runner/watched_memory.hpp"

#include <algorithm>
#include <iterator>
#include <map>

#include "ipu_exchange/c600_sram.hpp"
#include "ipu_runner/address_aliases.hpp"
#include "ipu_runner/byte_ranges.hpp"
#include "ipu_runner/mismatch_clues.hpp"
#include "ipu_runner/pattern.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_runner/tile_image.hpp"
#include "ipu_runner/tile_place.hpp"
#include "ipu_sim/tile_memory.hpp"
#include "ipu_text/hex_text.hpp"

namespace ipu_runner {
namespace {

using ipu_sim::ByteRange;

constexpr std::uint64_t sram_end = ipu_exchange::c600_tile_sram_bytes;

ByteRange clipped(std::uint64_t begin, std::uint64_t end) {
    end = std::min(end, sram_end);
    return {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin)};
}

ByteRange range_of(const TileExpectation& expectation) {
    return {expectation.address, static_cast<std::uint32_t>(expectation.bytes.size())};
}

// The SRAM pages that `ranges` touch, whole.
std::vector<ByteRange> pages_of(std::span<const ByteRange> ranges) {
    std::vector<ByteRange> pages;
    for (const ByteRange& range : ranges) {
        const std::uint64_t first = range.address / ipu_sim::sram_page_bytes;
        const std::uint64_t end =
            (std::uint64_t{range.address} + range.length + ipu_sim::sram_page_bytes - 1) /
            ipu_sim::sram_page_bytes;
        pages.push_back(clipped(first * ipu_sim::sram_page_bytes, end * ipu_sim::sram_page_bytes));
    }
    return merged_ranges(std::move(pages));
}

std::uint64_t end_of(const ByteRange& range) {
    return std::uint64_t{range.address} + range.length;
}

template <typename Pieces>
std::uint64_t total_bytes_of(const Pieces& pieces) {
    std::uint64_t total = 0;
    for (const auto& piece : pieces) {
        total += piece.range.length;
    }
    return total;
}

}  // namespace

std::vector<ByteRange> guard_ranges(std::span<const ByteRange> written) {
    const std::vector<ByteRange> data =
        merged_ranges(std::vector<ByteRange>(written.begin(), written.end()));
    std::vector<ByteRange> guards;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::uint64_t begin = data[i].address;
        const std::uint64_t end = begin + data[i].length;
        guards.push_back(clipped(begin - std::min<std::uint64_t>(begin, guard_bytes), begin));
        guards.push_back(clipped(end, end + guard_bytes));
        if (i + 1 < data.size() && data[i + 1].address - end <= filled_gap_bytes) {
            guards.push_back(clipped(end, data[i + 1].address));
        }
    }
    return ranges_without(std::move(guards), data);
}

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

std::vector<WatchedMemory::Piece> WatchedMemory::sentinel_pieces(std::span<const ByteRange> data) {
    const std::vector<ByteRange> guards = guard_ranges(data);
    std::vector<ByteRange> written(data.begin(), data.end());
    written.insert(written.end(), guards.begin(), guards.end());
    const std::vector<ByteRange> aliases = ranges_without(alias_ranges(data), guards);
    const std::vector<ByteRange> untouched = ranges_without(aliases, pages_of(written));
    std::vector<Piece> pieces;
    for (const auto& [ranges, kind] :
         {std::pair{guards, Piece::Kind::guard},
          std::pair{ranges_without(aliases, untouched), Piece::Kind::alias},
          std::pair{untouched, Piece::Kind::untouched}}) {
        for (const ByteRange& range : ranges) {
            pieces.push_back({range, kind, 0});
        }
    }
    return pieces;
}

WatchedMemory::WatchedMemory(std::vector<TileExpectation> expectations)
    : expectations_(std::move(expectations)) {
    std::map<std::uint16_t, std::size_t> index_of_tile;
    for (std::size_t i = 0; i < expectations_.size(); ++i) {
        const auto [where, added] = index_of_tile.try_emplace(expectations_[i].tile, tiles_.size());
        if (added) {
            tiles_.push_back({expectations_[i].tile, {}});
        }
        tiles_[where->second].pieces.push_back({range_of(expectations_[i]), Piece::Kind::data, i});
    }
    // Tiles of one run mostly write the same ranges; their sentinels are worked
    // out once.
    std::map<std::vector<std::pair<std::uint32_t, std::uint32_t>>, std::vector<Piece>> layouts;
    const auto by_address = [](const Piece& a, const Piece& b) {
        return a.range.address < b.range.address;
    };
    for (WatchedTile& tile : tiles_) {
        std::sort(tile.pieces.begin(), tile.pieces.end(), by_address);
        std::vector<ByteRange> data;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> key;
        for (const Piece& piece : tile.pieces) {
            data.push_back(piece.range);
            key.emplace_back(piece.range.address, piece.range.length);
        }
        auto layout = layouts.find(key);
        if (layout == layouts.end()) {
            layout = layouts.emplace(std::move(key), sentinel_pieces(data)).first;
        }
        tile.pieces.insert(tile.pieces.end(), layout->second.begin(), layout->second.end());
        std::sort(tile.pieces.begin(), tile.pieces.end(), by_address);
    }
}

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

std::vector<std::uint8_t> WatchedMemory::expected_bytes(std::uint16_t tile,
                                                        const Piece& piece) const {
    switch (piece.kind) {
        case Piece::Kind::data:
            return expectations_[piece.expectation].bytes;
        case Piece::Kind::untouched:
            return std::vector<std::uint8_t>(piece.range.length, ipu_sim::unwritten_sram_fill);
        case Piece::Kind::guard:
        case Piece::Kind::alias:
            break;
    }
    return sentinel_pattern(tile, piece.range);
}

// Bytes of one tile read at once: what they must hold and what they held.
struct WatchedMemory::ReadBack {
    struct Region {
        std::uint16_t tile;
        std::uint32_t address;
        std::vector<std::uint8_t> expected;
        std::vector<std::uint8_t> actual;
    };
    // One range of a region compared on its own, named by what it is.
    struct Checked {
        std::string check;
        std::size_t region;
        std::uint32_t address;
        std::uint32_t length;
    };

    std::vector<Region> regions;
    // In the order they are compared.
    std::vector<Checked> checked;
};

std::expected<WatchedMemory::ReadBack, RunnerFailure> WatchedMemory::read_back(
    ipu_sim::Device& device, std::span<const TileExpectation> inputs, bool sentinels_only) const {
    ReadBack read;
    const auto add_region = [&](std::uint16_t tile, std::uint32_t address,
                                std::vector<std::uint8_t> expected) -> DeviceStep {
        std::vector<std::uint8_t> actual = unlike(expected);
        const auto done =
            device.host_read(physical_tile(tile), address, std::span<std::uint8_t>(actual));
        if (!done) {
            return std::unexpected(RunnerFailure::device(
                "D2H read of " + tile_place(tile) + " at " + ipu_text::hex_text(address),
                done.error()));
        }
        read.regions.push_back({tile, address, std::move(expected), std::move(actual)});
        return {};
    };
    for (const TileExpectation& input : inputs) {
        if (auto step = add_region(input.tile, input.address, input.bytes); !step) {
            return std::unexpected(std::move(step.error()));
        }
        read.checked.push_back({input.check, read.regions.size() - 1, input.address,
                                static_cast<std::uint32_t>(input.bytes.size())});
    }
    std::vector<std::pair<std::size_t, ReadBack::Checked>> data;
    std::vector<ReadBack::Checked> sentinels;
    for (const WatchedTile& tile : tiles_) {
        const std::span<const Piece> pieces = tile.pieces;
        for (std::size_t first = 0; first < pieces.size();) {
            if (sentinels_only && pieces[first].kind == Piece::Kind::data) {
                ++first;
                continue;
            }
            std::size_t last = first + 1;
            while (last < pieces.size() &&
                   pieces[last].range.address == end_of(pieces[last - 1].range) &&
                   !(sentinels_only && pieces[last].kind == Piece::Kind::data)) {
                ++last;
            }
            std::vector<std::uint8_t> expected;
            for (const Piece& piece : pieces.subspan(first, last - first)) {
                const std::vector<std::uint8_t> bytes = expected_bytes(tile.tile, piece);
                expected.insert(expected.end(), bytes.begin(), bytes.end());
                ReadBack::Checked checked{"", read.regions.size(), piece.range.address,
                                          piece.range.length};
                switch (piece.kind) {
                    case Piece::Kind::data:
                        checked.check = expectations_[piece.expectation].check;
                        data.emplace_back(piece.expectation, std::move(checked));
                        continue;
                    case Piece::Kind::guard:
                        checked.check = "guard beside written data";
                        break;
                    case Piece::Kind::alias:
                        checked.check = "address-alias sentinel";
                        break;
                    case Piece::Kind::untouched:
                        checked.check = "never-written address alias";
                        break;
                }
                sentinels.push_back(std::move(checked));
            }
            if (auto step = add_region(tile.tile, pieces[first].range.address, std::move(expected));
                !step) {
                return std::unexpected(std::move(step.error()));
            }
            first = last;
        }
    }
    std::ranges::sort(data, {}, &std::pair<std::size_t, ReadBack::Checked>::first);
    for (auto& [expectation, checked] : data) {
        read.checked.push_back(std::move(checked));
    }
    read.checked.insert(read.checked.end(), std::make_move_iterator(sentinels.begin()),
                        std::make_move_iterator(sentinels.end()));
    return read;
}

namespace {

using ReadBack = WatchedMemory::ReadBack;

// How many wrong words past the first one a check looks at for one whose bytes
// name an address bit.
constexpr std::size_t words_looked_at = 64;

std::optional<Mismatch> compared(const ReadBack& read, const ReadBack::Checked& checked) {
    const ReadBack::Region& region = read.regions[checked.region];
    const std::size_t offset = checked.address - region.address;
    return first_mismatch(checked.check, region.tile, checked.address,
                          std::span(region.expected).subspan(offset, checked.length),
                          std::span(region.actual).subspan(offset, checked.length));
}

// What a run expected and what it read, as images of the tiles.
struct Images {
    TileImage expected;
    TileImage actual;
};

Images images_of(const ReadBack& read) {
    Images images;
    for (const ReadBack::Region& region : read.regions) {
        images.expected.add(region.tile, region.address, region.expected);
        images.actual.add(region.tile, region.address, region.actual);
    }
    return images;
}

// The clue of the wrong byte at `address` of `region`: from the word that holds
// it and the next one, as far as read.
std::optional<AddressClue> clue_at(const ReadBack::Region& region, std::uint32_t address,
                                   const TileImage& expected, ipu_sim::Device& device) {
    const std::uint32_t word = std::max(region.address, address & ~3u);
    const std::size_t from = word - region.address;
    const std::span<const std::uint8_t> window =
        std::span(region.actual)
            .subspan(from, std::min<std::size_t>(8, region.actual.size() - from));
    const TileReader reader =
        [&](TileAddress place, std::uint32_t length) -> std::optional<std::vector<std::uint8_t>> {
        auto bytes = device.host_read(physical_tile(place.tile), place.address, length);
        return bytes ? std::optional(std::move(*bytes)) : std::nullopt;
    };
    return address_clue({region.tile, word}, window, expected, reader);
}

// The first of the next wrong words, from `first` on, whose clue names an address
// bit, as "at address 0x4400: these bytes belong at ..." (led by the tile when it
// is not `tile`).
std::optional<std::string> bit_clue_further(const ReadBack& read,
                                            std::span<const ReadBack::Checked> checked,
                                            std::uint16_t tile, const TileImage& expected,
                                            ipu_sim::Device& device) {
    std::size_t looked_at = 0;
    for (const ReadBack::Checked& piece : checked) {
        const ReadBack::Region& region = read.regions[piece.region];
        const std::size_t begin = piece.address - region.address;
        for (std::size_t at = begin; at < begin + piece.length && looked_at < words_looked_at;
             ++at) {
            if (region.expected[at] == region.actual[at]) {
                continue;
            }
            const auto address = static_cast<std::uint32_t>(region.address + at);
            ++looked_at;
            if (const auto clue = clue_at(region, address, expected, device);
                clue && clue->names_bit) {
                const std::string where =
                    region.tile == tile ? "" : "on " + tile_place(region.tile) + " ";
                return where + "at address " + ipu_text::hex_text(address) + ": " + clue->text;
            }
            at |= 3;  // on to the next word
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Mismatch> WatchedMemory::first_difference(const ReadBack& read,
                                                        ipu_sim::Device& device,
                                                        const ipu_sim::Program* program) {
    const auto first = std::ranges::find_if(read.checked, [&](const ReadBack::Checked& checked) {
        return compared(read, checked).has_value();
    });
    if (first == read.checked.end()) {
        return std::nullopt;
    }
    Mismatch mismatch = *compared(read, *first);
    const ReadBack::Region& region = read.regions[first->region];
    const Images images = images_of(read);
    std::vector<std::string> clues;
    if (program != nullptr) {
        if (const auto delivery =
                last_delivery(*program, physical_tile(region.tile), mismatch.address)) {
            clues.push_back(delivery_clue(*delivery));
            if (auto partners = partner_clue(*program, *delivery, region.tile, images.expected,
                                             images.actual)) {
                clues.push_back(std::move(*partners));
            }
        }
    }
    const auto clue = clue_at(region, mismatch.address, images.expected, device);
    if (clue) {
        clues.push_back(clue->text);
    }
    if (!clue || !clue->names_bit) {
        const std::span<const ReadBack::Checked> rest(first, read.checked.end());
        if (auto further = bit_clue_further(read, rest, region.tile, images.expected, device)) {
            clues.push_back(std::move(*further));
        }
    }

    std::vector<std::uint16_t> others;
    for (auto checked = std::next(first); checked != read.checked.end(); ++checked) {
        const std::uint16_t tile = read.regions[checked->region].tile;
        if (tile != region.tile && std::ranges::find(others, tile) == others.end() &&
            compared(read, *checked).has_value()) {
            others.push_back(tile);
        }
    }
    if (!others.empty()) {
        clues.push_back(other_tiles_clue(others));
    }
    for (const std::string& text : clues) {
        mismatch.clue += (mismatch.clue.empty() ? "" : "; ") + text;
    }
    return mismatch;
}

std::expected<std::size_t, RunnerFailure> WatchedMemory::check_landed(
    ipu_sim::Device& device, std::span<const TileExpectation> inputs) const {
    const auto read = read_back(device, inputs, true);
    if (!read) {
        return std::unexpected(read.error());
    }
    if (auto mismatch = first_difference(*read, device, nullptr)) {
        return std::unexpected(std::move(*mismatch));
    }
    std::size_t checked = 0;
    for (const ReadBack::Region& region : read->regions) {
        checked += region.actual.size();
    }
    return checked;
}

std::expected<std::size_t, RunnerFailure> WatchedMemory::check(
    ipu_sim::Device& device, const ipu_sim::Program& program) const {
    const auto read = read_back(device, {}, false);
    if (!read) {
        return std::unexpected(read.error());
    }
    if (auto mismatch = first_difference(*read, device, &program)) {
        return std::unexpected(std::move(*mismatch));
    }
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
