/*
 * Builds device codelets that fill byte ranges of a tile with a background pattern and later check
 * that those ranges still hold it; it also provides the host-side fill for host buffers. The
 * pattern comes from fill_pattern, keyed by a stream and a tile, at each address, so the check
 * regenerates it instead of storing a copy. Both codelets walk their ranges in 64 KiB chunks. The
 * check writes a report of four words: physical tile, count of wrong bytes, first wrong address,
 * and the report marker. intact_report gives the report a tile sends when no byte differs, for
 * callers to compare against.
 */
#include "ipu_runner/background.hpp"

#include <algorithm>
#include <cstring>

#include "ipu_runner/pattern.hpp"
#include "ipu_runner/physical_tile.hpp"

namespace ipu_runner {
namespace {

using ipu_card::ByteRange;

// The pattern stream of host buffers' background, with a tile no card has.
constexpr std::uint32_t host_background_stream = 0x5e48;
constexpr std::uint16_t host_memory = 0xffff;

// How much of a range a codelet handles at once.
constexpr std::uint32_t chunk_bytes = 64 * 1024;

// The sum is kept in 64 bits, so many ranges totalling more than 4 GiB do not wrap.
std::uint64_t bytes_of(std::span<const ByteRange> ranges) {
    std::uint64_t total = 0;
    for (const ByteRange& range : ranges) {
        total += range.length;
    }
    return total;
}

// Calls visit(address, length) for each chunk of `ranges`, in order.
template <typename Visit>
void for_each_chunk(std::span<const ByteRange> ranges, Visit visit) {
    for (const ByteRange& range : ranges) {
        // A range of 150000 bytes is visited as chunks of 65536, 65536 and 18928 bytes.
        for (std::uint32_t done = 0; done < range.length; done += chunk_bytes) {
            visit(range.address + done, std::min(chunk_bytes, range.length - done));
        }
    }
}

// Writes `bytes` at `address` as the word unit writes whole aligned words and the
// byte unit the rest.
void write_words(ipu_card::TileView& view, std::uint32_t address,
                 std::span<const std::uint8_t> bytes) {
    // Bytes before the next 4-aligned address go out singly. At address 0x1002 with 11 bytes, the
    // head is 2 bytes, then 2 whole words at 0x1004, then 1 byte at 0x100c. A range too short to
    // reach alignment is all head.
    const std::uint32_t head =
        std::min<std::uint32_t>((4 - address % 4) % 4, static_cast<std::uint32_t>(bytes.size()));
    const std::size_t words = (bytes.size() - head) / 4;
    const auto tail = static_cast<std::uint32_t>(head + words * 4);
    if (head > 0) {
        view.write(address, bytes.first(head));
    }
    if (words > 0) {
        std::vector<std::uint32_t> middle(words);
        // The words are copied into a std::uint32_t buffer so they are read as native-order words
        // without casting a possibly misaligned byte pointer.
        std::memcpy(middle.data(), bytes.data() + head, words * 4);
        view.write(address + head, std::span<const std::uint32_t>(middle));
    }
    if (tail < bytes.size()) {
        view.write(address + tail, bytes.subspan(tail));
    }
}

// Word `index` of the report occupies bytes 4*index to 4*index+3, stored in native byte order.
void put_word(BackgroundReport& report, std::size_t index, std::uint32_t value) {
    std::memcpy(report.data() + 4 * index, &value, 4);
}

}  // namespace

void fill_background(std::uint16_t tile, std::uint32_t address, std::span<std::uint8_t> bytes) {
    fill_pattern({background_stream, tile}, address, bytes);
}

void fill_host_background(std::span<std::uint8_t> buffer) {
    fill_pattern({host_background_stream, host_memory}, 0, buffer);
}

// The body captures tile and ranges by value, so it stays valid after this returns. `outputs`
// declares exactly the ranges it writes, and `work` is their total byte count.
ipu_card::Codelet background_fill(std::uint16_t tile, std::vector<ByteRange> ranges) {
    const std::uint64_t work = bytes_of(ranges);
    return {
        .kernel = "fill_background",
        .tile = physical_tile(tile),
        .inputs = {},
        .outputs = ranges,
        .cost_class = ipu_card::CostClass::Copy,
        .work = work,
        .body =
            [tile, ranges](ipu_card::TileView& view) {
                // One buffer is resized per chunk instead of allocating a new one each time.
                std::vector<std::uint8_t> bytes;
                for_each_chunk(ranges, [&](std::uint32_t address, std::uint32_t length) {
                    bytes.resize(length);
                    fill_background(tile, address, bytes);
                    write_words(view, address, bytes);
                });
            },
    };
}

BackgroundReport intact_report(std::uint16_t tile) {
    BackgroundReport report{};
    // Words 1 and 2 (wrong count and first wrong address) stay zero, which is what the check
    // writes when nothing differs.
    put_word(report, 0, physical_tile(tile));
    put_word(report, 3, report_marker);
    return report;
}

ipu_card::Codelet background_check(std::uint16_t tile, std::vector<ByteRange> ranges,
                                   std::uint32_t report_address) {
    const std::uint64_t work = bytes_of(ranges);
    return {
        .kernel = "check_background",
        .tile = physical_tile(tile),
        .inputs = ranges,
        .outputs = {{report_address, report_bytes}},
        .cost_class = ipu_card::CostClass::Compare,
        .work = work,
        .body =
            [tile, ranges, report_address](ipu_card::TileView& view) {
                std::uint32_t wrong = 0;
                std::uint32_t first_wrong = 0;
                std::vector<std::uint8_t> held;
                std::vector<std::uint8_t> background;
                for_each_chunk(ranges, [&](std::uint32_t address, std::uint32_t length) {
                    held.resize(length);
                    background.resize(length);
                    view.read(address, std::span<std::uint8_t>(held));
                    fill_background(tile, address, background);
                    // Fast path: a whole chunk that matches skips the per-byte scan.
                    if (std::memcmp(held.data(), background.data(), length) == 0) {
                        return;
                    }
                    for (std::uint32_t i = 0; i < length; ++i) {
                        // The post-increment test is true only at the first mismatch, so
                        // first_wrong is the first differing address in the order the ranges are
                        // visited, while `wrong` counts them all.
                        if (held[i] != background[i] && wrong++ == 0) {
                            first_wrong = address + i;
                        }
                    }
                });
                // Starting from the intact report means a tile with no wrong bytes sends exactly
                // intact_report(tile).
                BackgroundReport report = intact_report(tile);
                put_word(report, 1, wrong);
                put_word(report, 2, first_wrong);
                view.write(report_address, std::span<const std::uint8_t>(report));
            },
    };
}

}  // namespace ipu_runner
