/*
 * Checks that a run left the SRAM it never wrote still holding the never-written fill. Written
 * ranges are rounded out to whole SRAM pages, and the device's count of resident page bytes is
 * compared with those pages, both overall and per tile. A few tiles that hold more than expected
 * are read past their pages in chunks, and any chunk that is not all fill is compared byte by
 * byte. When no stray byte turns up but the counts still disagree, pages_beyond_the_run words the
 * failure. check_nothing_past combines these steps for runs that are described only by how many
 * bytes each tile used from address zero.
 */
#include "ipu_runner/unwritten_sram.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "ipu_exchange/c600_sram.hpp"
#include "ipu_exchange/topology.hpp"
#include "ipu_runner/byte_ranges.hpp"
#include "ipu_runner/mismatch.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_runner/tile_place.hpp"
#include "ipu_sim/tile_memory.hpp"
#include "ipu_text/hex_text.hpp"

namespace ipu_runner {
namespace {

using ipu_card::ByteRange;

// How many tiles that hold more than the run's pages a check reads, to find where
// the stray bytes are.
constexpr std::size_t tiles_read_at_most = 3;

// How much of the SRAM a run never wrote a check reads at once.
constexpr std::uint32_t chunk_bytes = 64 * 1024;

}  // namespace

// Rounds each range's start down and its end up to page boundaries, capped at the tile's SRAM
// size, then merges the results. With a 4096-byte page, for example, {5000, 100} becomes {4096,
// 4096}: 5000 rounds down to 4096, and 5100 rounds up to 8192.
std::vector<ByteRange> pages_of(std::span<const ByteRange> ranges) {
    constexpr std::uint64_t page = ipu_sim::sram_page_bytes;
    std::vector<ByteRange> pages;
    for (const ByteRange& range : ranges) {
        const std::uint64_t begin = range.address / page * page;
        // The sum is done in 64 bits so that address plus length plus page - 1 cannot wrap before
        // the cap is applied.
        const std::uint64_t end = std::min<std::uint64_t>(
            (std::uint64_t{range.address} + range.length + page - 1) / page * page,
            ipu_exchange::c600_tile_sram_bytes);
        pages.push_back(
            {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin)});
    }
    return merged_ranges(std::move(pages));
}

// Returns, in ascending logical order, at most tiles_read_at_most tiles whose resident bytes
// exceed their expected page bytes. When the device total already equals `total`, no tile is
// examined and the list is empty.
std::vector<std::uint16_t> tiles_holding_more(const ipu_sim::Device& device, std::uint64_t total,
                                              const PageBytes& pages) {
    std::vector<std::uint16_t> tiles;
    if (device.resident_bytes() == total) {
        return tiles;
    }
    for (std::uint16_t logical = 0;
         logical < ipu_exchange::c600_tile_count && tiles.size() < tiles_read_at_most; ++logical) {
        if (device.resident_bytes(physical_tile(logical)) > pages(logical)) {
            tiles.push_back(logical);
        }
    }
    return tiles;
}

std::expected<std::optional<ReadChunk>, RunnerFailure> first_written_chunk(
    ipu_sim::Device& device, std::uint16_t tile, std::span<const ByteRange> ranges) {
    // Built once and shared by every call; each chunk is compared with its leading bytes, since no
    // chunk exceeds chunk_bytes.
    static const std::vector<std::uint8_t> never_written(chunk_bytes, ipu_sim::unwritten_sram_fill);
    std::vector<std::uint8_t> bytes;
    for (const ByteRange& range : ranges) {
        // Each range is read in chunks of at most chunk_bytes, stopping at the first chunk that
        // holds any byte other than the fill. A 100000-byte range, for example, reads 65536 bytes
        // and then 34464.
        for (std::uint32_t at = 0; at < range.length; at += chunk_bytes) {
            const ByteRange chunk{range.address + at, std::min(chunk_bytes, range.length - at)};
            // A read that leaves the bytes as they were cannot pass.
            bytes.assign(chunk.length, static_cast<std::uint8_t>(~ipu_sim::unwritten_sram_fill));
            if (const auto done = device.host_read(physical_tile(tile), chunk.address, bytes);
                !done) {
                return std::unexpected(RunnerFailure::device(
                    "D2H read of " + tile_place(tile) + " at " + ipu_text::hex_text(chunk.address),
                    done.error()));
            }
            if (std::memcmp(bytes.data(), never_written.data(), bytes.size()) != 0) {
                return ReadChunk{chunk, std::move(bytes)};
            }
        }
    }
    // Reached only when every byte of every range read back as the never-written fill.
    return std::nullopt;
}

// Builds the failure for pages that are resident beyond what the run wrote when no stray byte was
// found. It names the first tile that holds more, or gives the device-wide total when no tile was
// picked out.
RunnerFailure pages_beyond_the_run(const ipu_sim::Device& device, std::uint64_t total,
                                   const PageBytes& pages,
                                   std::span<const std::uint16_t> holding_more) {
    std::string line = "SRAM the run never wrote: ";
    if (holding_more.empty()) {
        line += "the device holds " + std::to_string(device.resident_bytes()) +
                " bytes of SRAM pages where the run wrote into " + std::to_string(total);
    } else {
        const std::uint16_t tile = holding_more.front();
        line += tile_place(tile) + " holds " +
                std::to_string(device.resident_bytes(physical_tile(tile))) +
                " bytes of SRAM pages where the run wrote into " + std::to_string(pages(tile));
    }
    return RunnerFailure(ExitStatus::failed,
                         line + ", though every byte outside them reads as never written");
}

// used[tile] is the number of bytes the run used from address zero on each logical tile. Tiles
// past the end of `used` are expected to hold no pages.
DeviceStep check_nothing_past(ipu_sim::Device& device, std::span<const std::uint64_t> used) {
    std::vector<std::uint64_t> pages(ipu_exchange::c600_tile_count, 0);
    for (std::size_t tile = 0; tile < std::min(used.size(), pages.size()); ++tile) {
        const ByteRange from_zero{0, static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                         used[tile], ipu_exchange::c600_tile_sram_bytes))};
        // A tile's expected page bytes are its used prefix rounded up to whole pages, capped at
        // the SRAM size.
        pages[tile] = total_bytes(pages_of(std::span(&from_zero, 1)));
    }
    const PageBytes page_bytes = [&](std::uint16_t logical) { return pages[logical]; };
    const std::uint64_t total = std::accumulate(pages.begin(), pages.end(), std::uint64_t{0});
    const auto holding_more = tiles_holding_more(device, total, page_bytes);
    for (const std::uint16_t tile : holding_more) {
        // Only the SRAM after the tile's expected pages is read, since the pages themselves can
        // hold bytes the run wrote.
        const ByteRange rest{
            static_cast<std::uint32_t>(pages[tile]),
            static_cast<std::uint32_t>(ipu_exchange::c600_tile_sram_bytes - pages[tile])};
        const auto chunk = first_written_chunk(device, tile, std::span(&rest, 1));
        if (!chunk) {
            return std::unexpected(chunk.error());
        }
        // A tile whose rest reads as all fill gives no mismatch here; the resident-count check
        // below can still fail.
        if (!*chunk) {
            continue;
        }
        // The fill is passed as the expected bytes so that first_mismatch points at the first
        // differing byte inside the chunk.
        const std::vector<std::uint8_t> never_written((*chunk)->range.length,
                                                      ipu_sim::unwritten_sram_fill);
        if (auto mismatch =
                first_mismatch("SRAM the run never wrote", tile, (*chunk)->range.address,
                               never_written, (*chunk)->bytes)) {
            return std::unexpected(RunnerFailure(*mismatch));
        }
    }
    // Reached with every scanned rest holding only fill, so a differing total means pages are
    // resident that hold nothing but the fill.
    if (device.resident_bytes() != total) {
        return std::unexpected(pages_beyond_the_run(device, total, page_bytes, holding_more));
    }
    return {};
}

}  // namespace ipu_runner
