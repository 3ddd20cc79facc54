/*
 * Plans which SRAM bytes of each tile a run writes and which nearby bytes it watches: guards
 * beside written ranges, address-alias sentinels and the rest of each touched block as background,
 * with an aligned report slot inside that background. layout_of derives every field from the
 * merged written ranges alone, so plan_layout computes one layout per distinct set of ranges and
 * copies it to each tile that writes them.
 */
#include "ipu_runner/run_layout.hpp"

#include <algorithm>
#include <map>

#include "ipu_exchange/c600_sram.hpp"
#include "ipu_runner/address_aliases.hpp"
#include "ipu_runner/background.hpp"
#include "ipu_runner/byte_ranges.hpp"

namespace ipu_runner {
namespace {

using ipu_card::ByteRange;

constexpr std::uint64_t sram_end = ipu_exchange::c600_tile_sram_bytes;

// Caps the end at the SRAM end; callers keep begin at or below that cap, so a range pushed past
// the SRAM comes out short or empty.
ByteRange clipped(std::uint64_t begin, std::uint64_t end) {
    end = std::min(end, sram_end);
    return {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin)};
}

bool holds(std::span<const ByteRange> ranges, std::uint32_t address) {
    return std::ranges::any_of(ranges, [&](const ByteRange& range) {
        // Subtracting first keeps address plus length from overflowing.
        return address >= range.address && address - range.address < range.length;
    });
}

// The whole blocks of watched_block_bytes that `ranges` touch.
std::vector<ByteRange> blocks_of(std::span<const ByteRange> ranges) {
    constexpr std::uint64_t block = watched_block_bytes;
    std::vector<ByteRange> blocks;
    for (const ByteRange& range : ranges) {
        // Rounds the range out to block edges in 64 bits; if a block were 1024 bytes, address
        // 0x1010 with length 0x20 would become 0x1000 to 0x1400.
        const std::uint64_t begin = range.address / block * block;
        const std::uint64_t end =
            (std::uint64_t{range.address} + range.length + block - 1) / block * block;
        blocks.push_back(clipped(begin, end));
    }
    return merged_ranges(std::move(blocks));
}

std::optional<std::uint32_t> report_place(std::span<const ByteRange> background) {
    for (const ByteRange& range : background) {
        // The first slot aligned to report_bytes at or after the range start; with a 16-byte
        // report, a range at 0x105 of 0x20 bytes gives 0x110, since 0x120 fits within 0x125.
        const std::uint64_t slot =
            (std::uint64_t{range.address} + report_bytes - 1) / report_bytes * report_bytes;
        if (slot + report_bytes <= std::uint64_t{range.address} + range.length) {
            return static_cast<std::uint32_t>(slot);
        }
    }
    return std::nullopt;
}

TileLayout layout_of(std::uint16_t tile, std::vector<ByteRange> ranges) {
    TileLayout layout{tile, merged_ranges(std::move(ranges)), {}, {}, {}, std::nullopt};
    layout.guards = guard_ranges(layout.written);
    layout.aliases = ranges_without(alias_ranges(layout.written), layout.written);
    // Guards are rounded to blocks along with the data, so a guard crossing a block edge pulls in
    // that block; aliases are added unrounded.
    std::vector<ByteRange> watched = layout.written;
    watched.insert(watched.end(), layout.guards.begin(), layout.guards.end());
    watched = blocks_of(watched);
    watched.insert(watched.end(), layout.aliases.begin(), layout.aliases.end());
    // Background therefore includes guards and aliases, which background_name tells apart.
    layout.background = ranges_without(merged_ranges(std::move(watched)), layout.written);
    layout.report_address = report_place(layout.background);
    return layout;
}

}  // namespace

std::string_view TileLayout::background_name(std::uint32_t address) const {
    // Guards win over aliases where both hold the address.
    if (holds(guards, address)) {
        return "guard beside written data";
    }
    if (holds(aliases, address)) {
        return "address-alias sentinel";
    }
    return "background of a block the run writes into";
}

std::vector<ByteRange> guard_ranges(std::span<const ByteRange> written) {
    const std::vector<ByteRange> data =
        merged_ranges(std::vector<ByteRange>(written.begin(), written.end()));
    std::vector<ByteRange> guards;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::uint64_t begin = data[i].address;
        const std::uint64_t end = begin + data[i].length;
        // The leading guard stops at address 0 and the trailing one at the SRAM end.
        guards.push_back(clipped(begin - std::min<std::uint64_t>(begin, guard_bytes), begin));
        guards.push_back(clipped(end, end + guard_bytes));
        // A gap of at most filled_gap_bytes is guarded whole; this test takes the next merged
        // range to start at or after this one's end.
        if (i + 1 < data.size() && data[i + 1].address - end <= filled_gap_bytes) {
            guards.push_back(clipped(end, data[i + 1].address));
        }
    }
    return ranges_without(std::move(guards), data);
}

std::vector<TileLayout> plan_layout(std::span<const TileExpectation> expectations,
                                    std::span<const TileClaim> claims) {
    std::vector<std::uint16_t> order;
    std::map<std::uint16_t, std::vector<ByteRange>> ranges;
    const auto add = [&](std::uint16_t tile, ByteRange range) {
        auto [where, added] = ranges.try_emplace(tile);
        if (added) {
            order.push_back(tile);
        }
        where->second.push_back(range);
    };
    for (const TileExpectation& expectation : expectations) {
        add(expectation.tile,
            {expectation.address, static_cast<std::uint32_t>(expectation.bytes.size())});
    }
    for (const TileClaim& claim : claims) {
        add(claim.tile, claim.range);
    }
    // Tiles of one run mostly write the same ranges; their layout is worked out
    // once and copied.
    std::map<std::vector<std::pair<std::uint32_t, std::uint32_t>>, TileLayout> known;
    std::vector<TileLayout> layouts;
    for (const std::uint16_t tile : order) {
        // The key is the merged ranges as plain pairs, so the same bytes written in another order
        // or with overlaps share one layout.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> key;
        for (const ByteRange& range : merged_ranges(ranges[tile])) {
            key.emplace_back(range.address, range.length);
        }
        auto found = known.find(key);
        if (found == known.end()) {
            found = known.emplace(std::move(key), layout_of(tile, std::move(ranges[tile]))).first;
        }
        layouts.push_back(found->second);
        // The copy carries the tile that first computed it, so the tile is set afresh.
        layouts.back().tile = tile;
    }
    return layouts;
}

}  // namespace ipu_runner
