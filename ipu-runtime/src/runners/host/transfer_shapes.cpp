#include "transfer_shapes.hpp"

#include <algorithm>
#include <optional>
#include <span>

#include "ipu_exchange/c600_sram.hpp"
#include "ipu_runner/run_layout.hpp"

namespace ipu_host_runner {
namespace {

using ipu_card::ByteRange;
using ipu_runner::guard_bytes;

struct Shape {
    std::uint32_t length;
    std::vector<std::uint32_t> starts;  // candidate places, in order of preference
};

// Starts `before` bytes below every `step`-th address from `first` on, up to the
// end of SRAM.
std::vector<std::uint32_t> across(std::uint32_t first, std::uint32_t step, std::uint32_t before) {
    std::vector<std::uint32_t> starts;
    for (std::uint32_t boundary = first; boundary < ipu_exchange::c600_tile_sram_bytes;
         boundary += step) {
        starts.push_back(boundary - before);
    }
    return starts;
}

std::vector<Shape> shapes() {
    return {
        // Two host packets, the second with a 2-byte tail; first and last words
        // partial. Tried at 0x3001, 0xb001, 0x13001, ...
        {258, across(0x3081, 0x8000, 0x80)},
        {0x100, across(0x10000, 0x10000, 0x80)},
        // Across 0x80000 where that is free, otherwise anywhere above it.
        {0x100, across(0x80000, 0x4000, 0x80)},
    };
}

bool clear(const ByteRange& candidate, std::span<const ByteRange> placed) {
    const std::uint64_t begin = candidate.address;
    const std::uint64_t end = begin + candidate.length;
    if (begin < guard_bytes || end + guard_bytes > ipu_exchange::c600_tile_sram_bytes) {
        return false;
    }
    return std::ranges::none_of(placed, [&](const ByteRange& range) {
        return begin < std::uint64_t{range.address} + range.length + guard_bytes &&
               std::uint64_t{range.address} < end + guard_bytes;
    });
}

}  // namespace

std::vector<ByteRange> transfer_ranges(std::uint32_t address, std::uint32_t bytes) {
    std::vector<ByteRange> ranges = {{address, bytes}};
    for (const Shape& shape : shapes()) {
        for (const std::uint32_t start : shape.starts) {
            const ByteRange candidate{start, shape.length};
            if (clear(candidate, ranges)) {
                ranges.push_back(candidate);
                break;
            }
        }
    }
    return ranges;
}

}  // namespace ipu_host_runner
