#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ipu_card/card.hpp"
#include "ipu_card/program.hpp"
#include "ipu_package/profile_report.hpp"
#include "ipu_runner/program_timeline.hpp"

namespace ipu_gemm {

// What the profile of one program run must show, from the program itself and the
// card's own counters, never from its step records.
struct ProfileExpectation {
    // The program's timeline from the run's start (indexed by physical tile).
    ipu_runner::ProgramTimeline timeline;
    // Indexed by physical tile: the card's cycle totals over the run.
    std::vector<ipu_card::TileCycles> totals;
};

// The expectation for `run`, a run of `program` over which the card's counters
// (indexed by physical tile) added up `totals`. It names the program's kernels
// and so holds only while `program` does.
ProfileExpectation expect_profile(const ipu_card::Program& program, ipu_card::RunCycles run,
                                  std::vector<ipu_card::TileCycles> totals);

// The first way `report` disagrees with `expected` and with what a C600 profile
// is, as one line that names the tile (logical and physical), the sample (index
// and phase) and the field; nothing when they agree. In this order:
//   the clock is the C600's ipu_card::c600_clock_hz, and so not 0;
//   every one of the 1472 tiles is listed once, in logical order;
//   per tile, in logical order: its samples are the timeline's steps of the
//   tile, one for one, each with the timeline's kind, start_cycle, end_cycle,
//   phase and kernel and numbered by its position (local_index); and the cycles
//   of each kind add up to the card's totals.
std::optional<std::string> check_profile(const ipu_package::ProfileReport& report,
                                         const ProfileExpectation& expected);

}  // namespace ipu_gemm
