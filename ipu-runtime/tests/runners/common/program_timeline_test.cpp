/*
 * Checks that program_timeline predicts, tile by tile, the compute, idle, synchronization and
 * exchange steps of a program from a given start cycle, and that check_timeline names the first
 * profile record of a device run that disagrees with that prediction. two_supersteps builds the
 * program: copies on tiles 3 and 5, an exchange from tile 3 to tile 5, then a host send from tile
 * 5. timeline_after_runs runs that program twice on a simulated device, optionally with one
 * injected fault, and returns the first failure line it meets or an empty string.
 */
#include "ipu_runner/program_timeline.hpp"

#include <gtest/gtest.h>

#include "ipu_runner/physical_tile.hpp"
#include "ipu_sim/device.hpp"

namespace ipu_runner {
namespace {

using ipu_card::StepKind;

// The expectations below cost a Copy at 16 cycles plus `bytes` / 8, so 64 bytes take 24 cycles and
// 640 take 96.
ipu_card::Codelet copy(std::uint16_t tile, std::uint64_t bytes) {
    return ipu_card::Codelet{.kernel = "Copy",
                             .tile = tile,
                             .outputs = {{0, 4}},
                             .cost_class = ipu_card::CostClass::Copy,
                             .work = bytes,
                             .body = {}};
}

// Superstep 0: tile 3 copies 64 bytes, twice; tile 5 copies 640. Then tile 3 sends
// 16 bytes to tile 5. Superstep 1: tile 5 sends 8 bytes to the host.
ipu_card::Program two_supersteps(ipu_card::HostBufferId buffer) {
    // value() throws if the schedule is refused, which ends the test rather than building a
    // program without its exchange.
    const auto exchange = ipu_exchange::ExchangeSchedule::compile({{3, 0, 16, {{5, 0x100}}}});
    return {{{.operation = "first",
              .compute = {copy(3, 64), copy(5, 640), copy(3, 64)},
              .exchange = exchange.value(),
              .host_sends = {}},
             {.operation = "second",
              .compute = {},
              .exchange = {},
              .host_sends = {
                  {.tile = 5, .address = 0, .length = 8, .buffer = buffer, .buffer_offset = 0}}}}};
}

TEST(ProgramTimeline, FollowsComputeSyncAndExchangeOfEverySuperstep) {
    const ipu_card::Program program = two_supersteps({0});
    // The timeline starts at cycle 1000, so every step below is offset by it.
    const ProgramTimeline timeline = program_timeline(program, 1000);
    // Copies cost 16 + 64/8 = 24 and 16 + 640/8 = 96 cycles; the slowest ends at
    // 1096, sync until 1246. Tile 3's send leaves in 16/4 = 4 cycles and reaches
    // tile 5 a latency of 12 + 2 later; superstep 1 syncs from 1264 to 1414, then
    // tile 5 sends 100 + 2 cycles to the host.
    const std::uint32_t latency = ipu_exchange::exchange_latency_cycles(3, 5);
    // Superstep 1's sync can only begin once tile 3's 4-cycle send has left at 1246 and crossed to
    // tile 5; with the comment's latency of 14 this is 1264.
    const std::uint64_t exchanged = 1246 + latency + 4;
    // Tile 3's two copies run back to back and it then idles to 1096, since the sync waits for
    // tile 5's slower copy; superstep 1 has no compute, so after its sync tile 3 idles while tile
    // 5 spends 102 cycles sending to the host.
    EXPECT_EQ(timeline.tiles[3],
              (std::vector<TimelineStep>{
                  {StepKind::Compute, 1000, 1024, 0, "Copy"},
                  {StepKind::Compute, 1024, 1048, 0, "Copy"},
                  {StepKind::Idle, 1048, 1096, 0, "idle"},
                  {StepKind::Synchronization, 1096, 1246, 0, "sync"},
                  {StepKind::Exchange, 1246, 1250, 0, "exchange"},
                  {StepKind::Idle, 1250, exchanged, 0, "idle"},
                  {StepKind::Synchronization, exchanged, exchanged + 150, 1, "sync"},
                  {StepKind::Idle, exchanged + 150, exchanged + 252, 1, "idle"},
              }));
    EXPECT_EQ(timeline.tiles[5].back(),
              (TimelineStep{StepKind::Exchange, exchanged + 150, exchanged + 252, 1, "exchange"}));
    // Tile 700 has no codelet, so its whole compute phase of superstep 0 is one idle step up to
    // the slowest tile's end.
    EXPECT_EQ(timeline.tiles[700].front(), (TimelineStep{StepKind::Idle, 1000, 1096, 0, "idle"}));
    // end_cycle is where the last step on any tile ends, here tile 5's host send.
    EXPECT_EQ(timeline.end_cycle, exchanged + 252);
}

// The line of check_timeline after two runs on a device with `fault`, or "".
std::string timeline_after_runs(std::string_view fault) {
    // The sink drops the device's fault reports; only check_timeline's line matters here.
    ipu_sim::DeviceConfig config{.fault_sink = [](std::string_view) {}};
    if (!fault.empty()) {
        config.fault = ipu_sim::parse_fault(fault).value();
    }
    ipu_sim::Device device(std::move(config));
    // The 8-byte buffer matches the 8-byte host send of superstep 1.
    const ipu_card::Program program = two_supersteps(device.create_host_buffer(8));
    std::string line;
    // Only the first failing check's line is kept; a failure in the second run cannot overwrite
    // it.
    for (int run = 0; run < 2; ++run) {
        const auto ran = device.run(program);
        EXPECT_TRUE(ran.has_value());
        if (const auto checked = check_timeline(device, program, *ran); !checked && line.empty()) {
            line = checked.error().line;
        }
    }
    return line;
}

TEST(ProgramTimeline, RecordsThatLeaveTheTimelineAreNamedByTileAndStep) {
    EXPECT_EQ(timeline_after_runs(""), "");
    // Each fault is paired with a substring of its expected line; faults name physical tiles,
    // while lines give the logical tile and its placement. A 3-cycle delay turns the predicted
    // Copy at 0 to 24 into 3 to 27.
    const std::pair<std::string_view, std::string_view> faults[] = {
        {"profile-records:delay,cycles=3,tile=3",
         "timeline: tile 91 (physical 3, row 0 column 1 lane 1), step 0 of the run is compute "
         "(Copy) from cycle 3 to 27 in phase 0, where the timeline has compute (Copy) from cycle "
         "0 to 24 in phase 0"},
        {"profile-records:mislabel,tile=5",
         "timeline: tile 182 (physical 5, row 0 column 5 lane 0), step 0 of the run is idle "},
        {"profile-records:drop,tile=700", "step 0 of the run is missing: the timeline has idle"},
    };
    for (const auto& [fault, line] : faults) {
        const std::string found = timeline_after_runs(fault);
        EXPECT_NE(found.find(line), std::string::npos) << fault << ": " << found;
    }
}

}  // namespace
}  // namespace ipu_runner
