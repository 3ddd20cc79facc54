/*
 * Checks the digit string TileTimeline builds from samples. Each sample gives a first digit from
 * its name and from whether a gap comes before it, then the gap if there is one, then its cycle
 * count. Every value is written in base-32 digits from the 64-character alphabet, with a
 * continuation half. Once there are many samples, the timeline merges them into groups whose size
 * is a power of two, so the text stays within kMaxDigits.
 */
#include "ipu_profile/tile_timeline.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ipu_profile {
namespace {

struct Sample {
    std::uint64_t start;
    std::uint64_t cycles;
    std::uint32_t name;
};

std::string digits_of(const std::vector<Sample>& samples) {
    TileTimeline timeline;
    for (const Sample& sample : samples) {
        timeline.add(sample.start, sample.cycles, sample.name);
    }
    return timeline.digits();
}

// As the cases show, the first digit is twice the name, plus one when the start differs from where
// the previous sample ended. That gap is signed: 3 gives G (6) and -6 gives L (11). Cycles follow,
// five bits a digit, low first, with 32 added to every digit but the last, so 1025 is h (1+32), g
// (0+32), B.
TEST(TileTimeline, WritesNameGapAndCyclesOfEachSample) {
    const struct {
        const char* what;
        std::vector<Sample> samples;
        std::string digits;
    } cases[] = {
        {"nothing", {}, ""},
        {"one sample from 0", {{0, 5, 0}}, "AF"},
        {"a gap before the first", {{3, 1, 0}}, "BGB"},
        {"back to back",
         {{0, 5, 2}, {5, 31, 1}},
         "EF"
         "Cf"},
        {"five-bit digits",
         {{0, 32, 0}, {32, 1025, 0}},
         "AgB"
         "AhgB"},
        {"overlap: a gap back",
         {{0, 10, 0}, {4, 2, 0}},
         "AK"
         "BLC"},
        {"a large name", {{0, 1, 40}}, "wCB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(digits_of(c.samples), c.digits);
    }
}

// Adds 2^17+1 back-to-back samples of 10 cycles at name 0. The test only requires a grouping that
// is a power of two of at least 64 and a text that fits kMaxDigits.
TEST(TileTimeline, GroupsSamplesOnceTheTileOutgrowsItsShare) {
    TileTimeline timeline;
    constexpr std::uint64_t samples = (1u << 17) + 1;
    for (std::uint64_t i = 0; i < samples; ++i) {
        timeline.add(i * 10, 10, 0);
    }
    const std::string digits = timeline.digits();
    EXPECT_LE(digits.size(), TileTimeline::kMaxDigits);
    const std::uint64_t per = timeline.samples_per_entry();
    EXPECT_GE(per, 64u);
    EXPECT_EQ(per & (per - 1), 0u);
    // Every group but the last spans 10 cycles a sample; the last group, of the one
    // sample left over, is that sample.
    std::string group = "A";
    // Builds the expected group: name 0 with no gap is A, then per*10 cycles in the same digits.
    // For per 64, 640 cycles give g (0+32) then U (20), so the group is AgU.
    for (std::uint64_t cycles = per * 10; cycles != 0; cycles /= 32) {
        group += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
            [cycles % 32 + (cycles >= 32 ? 32 : 0)];
    }
    ASSERT_EQ(digits.substr(0, group.size()), group);
    // The 2^17/per full groups each take group.size() digits, and the leftover sample, AK for 10
    // cycles, takes two more.
    EXPECT_EQ(digits.size(), (samples / per) * group.size() + 2);
    EXPECT_EQ(digits.substr(digits.size() - 2), "AK");
}

}  // namespace
}  // namespace ipu_profile
