/*
 * Tests build_profile, which turns per-tile step records into a profile report at a given clock
 * rate. Tiles keep the order they are passed in, each tagged with its physical number, and each
 * record becomes a sample carrying its start and end cycle and a step with the record's kind,
 * indices, names and metadata. An optional annotator, called with the physical tile and the
 * record, adds entries after the record's own. Cycles that do not fit 32 bits make the build fail
 * with a message naming the cycle and tile.
 */
#include "cycle_profile.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ipu_gemm {
namespace {

using ipu_card::StepKind;
using ipu_card::StepRecord;
using ipu_package::ProfileStepKind;

// The two index-like fields get index and index / 2, and the metadata value is index, so each can
// be told apart in the output: index 2 gives 2 and 1.
StepRecord record(StepKind kind, std::uint64_t start, std::uint64_t end, std::uint32_t index) {
    return StepRecord{kind,      start,    end,
                      "op",      "kernel", index,
                      index / 2, 0,        {{"bytes sent", std::to_string(index)}}};
}

// Two tiles of three steps each, all four kinds among them.
struct SmallRun {
    std::vector<StepRecord> first{record(StepKind::Synchronization, 0, 150, 0),
                                  record(StepKind::Exchange, 150, 400, 1),
                                  record(StepKind::Compute, 400, 900, 2)};
    std::vector<StepRecord> second{record(StepKind::Synchronization, 0, 150, 0),
                                   record(StepKind::Idle, 150, 900, 1)};
    // Physical tile 63 is listed before tile 0, so the report's order must follow the input, not
    // the tile number.
    std::vector<TileSteps> tiles{{63, first}, {0, second}};
};

TEST(BuildProfile, CarriesEveryRecordOverInTileOrder) {
    const SmallRun run;
    // The clock rate is passed straight through to clock_hz.
    const auto report = build_profile(1'850'000'000, run.tiles);
    ASSERT_TRUE(report.has_value()) << report.error();
    EXPECT_EQ(report->clock_hz, 1'850'000'000u);
    ASSERT_EQ(report->tiles.size(), 2u);
    EXPECT_EQ(report->tiles[0].physical_tile, 63u);
    EXPECT_EQ(report->tiles[1].physical_tile, 0u);
    ASSERT_EQ(report->tiles[0].samples.size(), 3u);

    const ipu_package::CycleSample& compute = report->tiles[0].samples[2];
    EXPECT_EQ(compute.start_cycle, 400u);
    EXPECT_EQ(compute.end_cycle, 900u);
    EXPECT_EQ(compute.step,
              (ipu_package::ProfileStep{
                  2, 1, 0, "op", ProfileStepKind::Compute, "kernel", {{"bytes sent", "2"}}}));
    const ProfileStepKind kinds[] = {ProfileStepKind::Synchronization, ProfileStepKind::Exchange,
                                     ProfileStepKind::Compute};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(report->tiles[0].samples[i].step.kind, kinds[i]);
    }
    EXPECT_EQ(report->tiles[1].samples[1].step.kind, ProfileStepKind::Idle);
}

TEST(BuildProfile, AppendsTheAnnotatorsEntriesAfterTheDevicesOwn) {
    const SmallRun run;
    // The annotator sees the physical tile and the record, so its entries can be checked against
    // both.
    const auto report = build_profile(1, run.tiles, [](std::uint16_t tile, const StepRecord& step) {
        return std::vector<ipu_package::ProfileMetadata>{
            {"tile", std::to_string(tile)}, {"index", std::to_string(step.local_index)}};
    });
    ASSERT_TRUE(report.has_value());
    // Tile 0's second record has index 1: its own "bytes sent" entry comes first, then the
    // annotator's two.
    EXPECT_EQ(report->tiles[1].samples[1].step.metadata,
              (std::vector<ipu_package::ProfileMetadata>{
                  {"bytes sent", "1"}, {"tile", "0"}, {"index", "1"}}));
}

TEST(BuildProfile, RefusesCyclesBeyondThirtyTwoBits) {
    // 4294967296 is 2^32, one past the largest 32-bit cycle.
    const std::vector<StepRecord> late{record(StepKind::Idle, 10, 4'294'967'296, 0)};
    const std::vector<TileSteps> tiles{{5, late}};
    const auto report = build_profile(1, tiles);
    ASSERT_FALSE(report.has_value());
    EXPECT_EQ(report.error(),
              "cycle 4294967296 of physical tile 5 does not fit a 32-bit profile cycle");
}

}  // namespace
}  // namespace ipu_gemm
