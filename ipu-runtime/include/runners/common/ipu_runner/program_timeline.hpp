#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ipu_card/card.hpp"
#include "ipu_card/program.hpp"
#include "ipu_card/step_record.hpp"
#include "ipu_runner/tile_io.hpp"

namespace ipu_runner {

// One step that a program's timeline gives a tile.
struct TimelineStep {
    ipu_card::StepKind kind;
    std::uint64_t start_cycle;
    std::uint64_t end_cycle;
    std::uint32_t phase;
    // The codelet's kernel for compute (in the program); "sync", "exchange" or
    // "idle" otherwise.
    std::string_view kernel;

    friend bool operator==(const TimelineStep&, const TimelineStep&) = default;
};

// What a run of a program takes, tile by tile.
struct ProgramTimeline {
    std::uint64_t end_cycle;
    // Indexed by physical tile, in time order.
    std::vector<std::vector<TimelineStep>> tiles;
};

// The timeline of a run of `program` from cycle `start` on a C600 that keeps the
// timing its exchange compiler, its cost table and its sync are built for, worked
// out from the program alone. Each superstep:
//   - every tile runs its codelets one after another, each its
//     ipu_card::codelet_cycles, then is idle until the slowest tile's compute ends;
//   - every tile syncs for ipu_card::chip_sync_cycles;
//   - every tile exchanges until its sends have left their sender port and its
//     copies have arrived, at the compiled slots (ipu_exchange::TimedTransfer),
//     then runs its host sends one after another (ipu_card::host_send_latency_cycles
//     plus the length's send cycles each); then it is idle until the slowest
//     tile's exchange ends, where the next superstep starts.
// Steps of no length are left out.
ProgramTimeline program_timeline(const ipu_card::Program& program, std::uint64_t start);

// Checks the run `ran` of `program` against its timeline: the run ends where the
// timeline does, and every tile's recorded steps of the run (when the device
// records steps) are the timeline's, kind, cycles, phase and kernel. The first
// disagreement fails with one line naming the tile (logical and physical), the
// step and what the timeline has there.
DeviceStep check_timeline(const ipu_card::Card& card, const ipu_card::Program& program,
                          ipu_card::RunCycles ran);

}  // namespace ipu_runner
