#include "ipu_random/scenario_generator.hpp"

#include <gtest/gtest.h>

namespace ipu_random {
namespace {

TEST(ScenarioGenerator, FollowsTheWorkedExample) {
    auto generator = ScenarioGenerator::from_seed(0x243f6a8885a308d3ull);
    EXPECT_EQ(generator.next_u64(), 0xc54e4afe19351146ull);
    EXPECT_EQ(generator.state(), 0x5174f855300f8178ull);

    auto tiles = ScenarioGenerator::from_seed(0x243f6a8885a308d3ull);
    const std::uint32_t expected[] = {144, 956, 34, 1243, 71, 1300, 1157, 1104};
    for (const std::uint32_t tile : expected) {
        EXPECT_EQ(tiles.below(1472), tile);
    }
}

TEST(ScenarioGenerator, FirstTileOfEachHostSeed) {
    EXPECT_EQ(ScenarioGenerator::from_seed(0x13198a2e03707344ull).below(1472), 647u);
    EXPECT_EQ(ScenarioGenerator::from_seed(0xa4093822299f31d0ull).below(1472), 82u);
}

TEST(ScenarioGenerator, ZeroSeedIsValidAndNotStuck) {
    auto generator = ScenarioGenerator::from_seed(0);
    const std::uint64_t first = generator.next_u64();
    EXPECT_NE(first, generator.next_u64());
}

// The premise of each row is checked on a probe generator: the first 32-bit draw
// of `seed` has (r * 1472) mod 2^32 either below the threshold 1024 (rejected, so
// below() returns the high word of the second draw) or from 1024 up (accepted).
TEST(ScenarioGenerator, BelowRejectsExactlyTheLowWordsUnderTheThreshold) {
    const struct {
        std::uint64_t seed;
        bool rejected;
        std::uint32_t tile;
    } rows[] = {
        {3940055, true, 540},
        {14727889, true, 480},
        {110255, false, 1222},
    };
    for (const auto& row : rows) {
        auto probe = ScenarioGenerator::from_seed(row.seed);
        const auto low = static_cast<std::uint32_t>(std::uint64_t{probe.next_u32()} * 1472u);
        ASSERT_EQ(low < 1024u, row.rejected) << "seed " << row.seed;
        ASSERT_LT(low, 1472u) << "seed " << row.seed << " must reach the threshold test";
        if (row.rejected) {
            probe.next_u32();
        }
        auto generator = ScenarioGenerator::from_seed(row.seed);
        EXPECT_EQ(generator.below(1472), row.tile) << "seed " << row.seed;
        EXPECT_EQ(generator.state(), probe.state()) << "seed " << row.seed;
    }
}

}  // namespace
}  // namespace ipu_random
