#include "ipu_runner/checked_run.hpp"

#include <gtest/gtest.h>

#include "ipu_runner/pattern.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_sim/device.hpp"
#include "ipu_sim/fault.hpp"

namespace ipu_runner {
namespace {

// Tile 1471 holds 64 bytes at 0x60000 and 6 at 0x60103; tile 3 holds 4 at 0x10.
std::vector<TileExpectation> expectations() {
    return {{"first data", 1471, 0x60000, pattern_bytes({1, 1471}, 0x60000, 64)},
            {"second data", 1471, 0x60103, pattern_bytes({1, 1471}, 0x60103, 6)},
            {"third data", 3, 0x10, pattern_bytes({1, 3}, 0x10, 4)}};
}

// A run that puts its background in place and writes its expectations as the
// host's data, with `stray` to do whatever else the card does before the check.
std::expected<std::size_t, RunnerFailure> checked(
    ipu_card::Card& card, const std::function<void(ipu_card::Card&)>& stray = {}) {
    const CheckedRun run(expectations());
    EXPECT_TRUE(run.establish(card).has_value());
    for (const TileExpectation& e : expectations()) {
        EXPECT_TRUE(write_tile(card, e.tile, e.address, e.bytes).has_value());
    }
    if (stray) {
        stray(card);
    }
    card.fence();
    return run.verify(card, {});
}

TEST(CheckedRun, PassesUnderAnyPowerOnStateAndCountsDataAndBackground) {
    for (const std::uint64_t seed : {0u, 1u, 0x5eedu}) {
        ipu_sim::Device card(ipu_sim::DeviceConfig{.power_on_seed = seed});
        const auto checked_bytes = checked(card);
        ASSERT_TRUE(checked_bytes.has_value()) << checked_bytes.error().line;
        EXPECT_EQ(*checked_bytes, CheckedRun(expectations()).checked_bytes());
        // The data, and at least the blocks of 4 KiB they lie in.
        EXPECT_GT(*checked_bytes, 3u * 4096);
    }
}

TEST(CheckedRun, NamesWhatAStrayByteHitAndWhere) {
    const struct {
        std::uint16_t tile;
        std::uint32_t address;
        std::string line;
    } cases[] = {
        // One byte past the first range, in its guard.
        {1471, 0x60040,
         "guard beside written data: first mismatch at tile 1471 (physical 63, row 0 column "
         "61 lane 1), address 0x60040: expected "},
        // 0x10 with bit 9 set, an alias of tile 3's range.
        {3, 0x210, "address-alias sentinel: first mismatch at tile 3 (physical "},
        // 0x60001 with bit 18 cleared, an alias far from any data.
        {1471, 0x20001, "address-alias sentinel: first mismatch at tile 1471 (physical 63, "},
        // 0x10 with bit 2 set, inside the guard of tile 3's range.
        {3, 0x14, "guard beside written data: first mismatch at tile 3 (physical "},
        // In the block of tile 1471's ranges, but in no guard and no alias.
        {1471, 0x60f00,
         "background of a block the run writes into: first mismatch at tile 1471 (physical 63, "
         "row 0 column 61 lane 1), address 0x60f00: expected "},
        // A data byte of the second range written again with another value.
        {1471, 0x60105,
         "second data: first mismatch at tile 1471 (physical 63, row 0 column 61 lane 1), "
         "address 0x60105: expected "},
    };
    for (const auto& c : cases) {
        ipu_sim::Device card;
        const auto result = checked(card, [&](ipu_card::Card& d) {
            d.fence();
            auto held = d.host_read(physical_tile(c.tile), c.address, 1);
            const std::uint8_t stray = (*held)[0] ^ 0x10;
            EXPECT_TRUE(write_tile(d, c.tile, c.address, {&stray, 1}).has_value());
        });
        ASSERT_FALSE(result.has_value()) << c.line;
        EXPECT_TRUE(result.error().line.starts_with(c.line)) << result.error().line;
        EXPECT_NE(result.error().line.find("(bits 0x10)"), std::string::npos)
            << result.error().line;
    }
}

// A write that never landed leaves the background the runner put there.
TEST(CheckedRun, ALostWriteShowsTheBackgroundBeneathIt) {
    ipu_sim::Device card(
        ipu_sim::DeviceConfig{.fault = ipu_sim::parse_fault("h2d-payload:drop,tile=66").value(),
                              .fault_sink = [](std::string_view) {}});
    const auto result = checked(card);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(
        result.error().line.starts_with("third data: first mismatch at tile 3 (physical 66, row 1 "
                                        "column 0 lane 1), address 0x10: "))
        << result.error().line;
    EXPECT_TRUE(
        result.error().line.ends_with("; it holds the background put there before the work"))
        << result.error().line;
}

TEST(CheckedRun, InputsThatHaveNotLandedFailBeforeTheProgram) {
    ipu_sim::Device card;
    const CheckedRun run(expectations());
    ASSERT_TRUE(run.establish(card).has_value());
    const auto inputs = expectations();
    ASSERT_TRUE(write_tile(card, 3, 0x10, inputs[2].bytes).has_value());
    card.fence();
    const auto landed = run.check_landed(card, std::span(inputs).first(1));
    ASSERT_FALSE(landed.has_value());
    EXPECT_TRUE(landed.error().line.starts_with("first data: first mismatch at tile 1471 "))
        << landed.error().line;
    EXPECT_EQ(run.check_landed(card, std::span(inputs).last(1)), 4u);
}

// A tile whose report comes back wrong, though its SRAM holds what it must, is
// named all the same.
TEST(CheckedRun, AReportThatComesBackWrongFailsTheCheck) {
    ipu_sim::Device card(ipu_sim::DeviceConfig{
        .fault = ipu_sim::parse_fault("host-buffer:stuck-1,bit=9,tile=66").value(),
        .fault_sink = [](std::string_view) {}});
    const auto result = checked(card);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().line.starts_with(
        "background check: tile 3 (physical 66, row 1 column 0 lane 1) reported "))
        << result.error().line;
    EXPECT_TRUE(result.error().line.ends_with(", though its background reads back intact"))
        << result.error().line;
}

}  // namespace
}  // namespace ipu_runner
