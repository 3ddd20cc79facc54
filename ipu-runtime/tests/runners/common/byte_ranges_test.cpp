/*
 * Tests the byte-range helpers: merged_ranges turns {start, length} ranges into sorted, joined
 * ranges with empty ones dropped, ranges_without cuts spans out of ranges, and total_bytes sums
 * lengths.
 */
#include "ipu_runner/byte_ranges.hpp"

#include <gtest/gtest.h>

namespace ipu_runner {
namespace {

using Ranges = std::vector<ipu_card::ByteRange>;

TEST(ByteRanges, MergedRangesJoinTouchingAndOverlappingRangesAndDropEmptyOnes) {
    // Here 0x10+0x10 meets 0x20 and 0x20+0x10 meets 0x30, so the three join into {0x10, 0x30}, and
    // {0x80, 0} vanishes because it is empty.
    EXPECT_EQ(merged_ranges({{0x30, 0x10}, {0x10, 0x10}, {0x20, 0x10}, {0x80, 0}, {0x50, 4}}),
              (Ranges{{0x10, 0x30}, {0x50, 4}}));
    // {0, 0x101} overlaps {0x100, 0x100} by one byte, and 0x180..0x190 lies inside it, so all
    // three become {0, 0x200}.
    EXPECT_EQ(merged_ranges({{0x100, 0x100}, {0x180, 0x10}, {0x0, 0x101}}), (Ranges{{0, 0x200}}));
}

TEST(ByteRanges, RangesWithoutCutOutEveryRemovedAddress) {
    EXPECT_EQ(ranges_without({{0x0, 0x100}}, Ranges{{0x10, 0x10}, {0x40, 0x10}, {0xf0, 0x40}}),
              (Ranges{{0x0, 0x10}, {0x20, 0x20}, {0x50, 0xa0}}));
    EXPECT_EQ(ranges_without({{0x20, 0x10}, {0x60, 0x10}}, Ranges{{0x0, 0x100}}), Ranges{});
    EXPECT_EQ(total_bytes(Ranges{{0x0, 0x10}, {0x20, 0x20}}), 0x30u);
}

}  // namespace
}  // namespace ipu_runner
