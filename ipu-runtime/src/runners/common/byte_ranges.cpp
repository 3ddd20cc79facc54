/*
 * Set operations on lists of byte ranges. merged_ranges normalises a list to sorted, non-empty
 * ranges that neither overlap nor touch. ranges_without subtracts one set from another, and
 * total_bytes sums the lengths. Ends are computed in 64 bits, so address plus length cannot wrap.
 */
#include "ipu_runner/byte_ranges.hpp"

#include <algorithm>

namespace ipu_runner {
namespace {

using ipu_card::ByteRange;

std::uint64_t end_of(const ByteRange& range) {
    return std::uint64_t{range.address} + range.length;
}

// Whether `ranges` is already a merged set; runs often hand one on.
bool is_merged(std::span<const ByteRange> ranges) {
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // Touching counts as unmerged: {0,16} followed by {16,8} fails the test and is joined into
        // {0,24}.
        if (ranges[i].length == 0 || (i > 0 && ranges[i].address <= end_of(ranges[i - 1]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<ByteRange> merged_ranges(std::vector<ByteRange> ranges) {
    if (is_merged(ranges)) {
        return ranges;
    }
    std::erase_if(ranges, [](const ByteRange& range) { return range.length == 0; });
    std::sort(ranges.begin(), ranges.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.address < b.address; });
    std::vector<ByteRange> joined;
    for (const ByteRange& range : ranges) {
        // For {32,8}, {0,16}, {8,4}: after sorting, {8,4} falls inside {0,16} and the end stays
        // max(16, 12) = 16, while {32,8} starts a new range, giving {0,16} and {32,8}.
        if (!joined.empty() && range.address <= end_of(joined.back())) {
            const std::uint64_t end = std::max(end_of(joined.back()), end_of(range));
            joined.back().length = static_cast<std::uint32_t>(end - joined.back().address);
        } else {
            joined.push_back(range);
        }
    }
    return joined;
}

std::vector<ByteRange> ranges_without(std::vector<ByteRange> ranges,
                                      std::span<const ByteRange> removed) {
    const std::vector<ByteRange> holes =
        merged_ranges(std::vector<ByteRange>(removed.begin(), removed.end()));
    std::vector<ByteRange> kept;
    std::size_t next_hole = 0;
    // Both sides are merged and sorted, so one forward pass over the holes serves every range.
    for (const ByteRange& range : merged_ranges(std::move(ranges))) {
        std::uint64_t at = range.address;
        const std::uint64_t end = end_of(range);
        // Holes wholly before this range lie before every later one too.
        while (next_hole < holes.size() && end_of(holes[next_hole]) <= at) {
            ++next_hole;
        }
        // For the range [0,100) with holes [10,20) and [50,60), the kept pieces are [0,10),
        // [20,50) and [60,100).
        for (std::size_t h = next_hole; h < holes.size() && holes[h].address < end; ++h) {
            if (holes[h].address > at) {
                kept.push_back({static_cast<std::uint32_t>(at),
                                static_cast<std::uint32_t>(holes[h].address - at)});
            }
            // The max is needed because the first hole may begin before `at` and end inside the
            // range.
            at = std::max(at, end_of(holes[h]));
        }
        if (at < end) {
            kept.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(end - at)});
        }
    }
    return kept;
}

std::uint64_t total_bytes(std::span<const ByteRange> ranges) {
    std::uint64_t total = 0;
    for (const ByteRange& range : ranges) {
        total += range.length;
    }
    return total;
}

}  // namespace ipu_runner
