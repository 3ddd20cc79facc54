/*
 * Tests shard_part, which picks the runs of the sample that one shard of a count runs. It checks a
 * property over many run and shard counts, a few exact parts showing the round-robin split, and
 * that a shard's text form reads back to the same shard.
 */
#include "ipu_fault_coverage/shard.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ipu_fault_coverage {
namespace {

// However many runs and parts, the parts together hold every run exactly once,
// each in ascending order, and no two parts differ in size by more than one run.
TEST(Shard, ThePartsHoldEveryRunExactlyOnce) {
    for (const std::size_t runs : {0u, 1u, 2u, 7u, 60u, 61u, 190u}) {
        // Counts above the run count, such as 200 parts for 190 runs, leave some parts empty, and
        // the size rule must still hold for them.
        for (const std::uint32_t count : {1u, 2u, 3u, 7u, 60u, 200u}) {
            std::vector<int> held(runs, 0);
            std::size_t smallest = runs;
            std::size_t largest = 0;
            for (std::uint32_t index = 1; index <= count; ++index) {
                const std::vector<std::size_t> part = shard_part(runs, {index, count});
                EXPECT_TRUE(std::ranges::is_sorted(part));
                for (const std::size_t run : part) {
                    ASSERT_LT(run, runs);
                    ++held[run];
                }
                smallest = std::min(smallest, part.size());
                largest = std::max(largest, part.size());
            }
            EXPECT_EQ(std::ranges::count(held, 1), static_cast<std::ptrdiff_t>(runs))
                << runs << " runs in " << count << " parts";
            EXPECT_LE(largest - smallest, 1u) << runs << " runs in " << count << " parts";
        }
    }
}

TEST(Shard, PartsTakeTurnsOverTheSample) {
    // Part K of N takes runs K-1, K-1+N, K-1+2N and so on. Eight runs in three parts give 0, 3, 6
    // to the first and 2, 5 to the third. With two runs, the third part gets none.
    EXPECT_EQ(shard_part(8, {1, 3}), (std::vector<std::size_t>{0, 3, 6}));
    EXPECT_EQ(shard_part(8, {3, 3}), (std::vector<std::size_t>{2, 5}));
    EXPECT_EQ(shard_part(2, {3, 3}), std::vector<std::size_t>{});
}

TEST(Shard, ReadsBackFromItsText) {
    for (const Shard shard : {Shard{1, 1}, Shard{2, 3}, Shard{100000, 100000}}) {
        EXPECT_EQ(parse_shard(shard_text(shard)), shard) << shard_text(shard);
    }
    EXPECT_EQ(shard_text({2, 3}), "2/3");
}

}  // namespace
}  // namespace ipu_fault_coverage
