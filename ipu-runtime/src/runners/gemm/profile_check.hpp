#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ipu_card/card.hpp"
#include "ipu_card/program.hpp"
#include "ipu_package/profile_report.hpp"

namespace ipu_gemm {

// One compute step the program gives a tile: its superstep, its kernel and the
// cycles its declared work costs (ipu_card::codelet_cycles).
struct ExpectedCompute {
    std::uint32_t phase;
    std::string kernel;
    std::uint64_t cycles;

    friend bool operator==(const ExpectedCompute&, const ExpectedCompute&) = default;
};

// What the profile of one program run must show, from the program itself and the
// card's own counters, never from its step records.
struct ProfileExpectation {
    ipu_card::RunCycles run;
    std::uint32_t supersteps;
    // Indexed by physical tile: the card's cycle totals over the run, and the
    // compute steps of the program on that tile in the order they run.
    std::vector<ipu_card::TileCycles> totals;
    std::vector<std::vector<ExpectedCompute>> compute;
};

// The expectation for `run`, a run of `program` over which the card's counters
// (indexed by physical tile) added up `totals`.
ProfileExpectation expect_profile(const ipu_card::Program& program, ipu_card::RunCycles run,
                                  std::vector<ipu_card::TileCycles> totals);

// The first way `report` disagrees with `expected` and with what a C600 profile
// is, as one line that names the tile (logical and physical), the sample (index
// and phase) and the field; nothing when they agree. In this order:
//   the clock is the C600's ipu_card::c600_clock_hz, and so not 0;
//   every one of the 1472 tiles is listed once, in logical order;
//   per tile, in logical order: each sample starts before it ends, where the one
//   before it ended (the first at the run's start), and numbered by its position;
//   phases never go back and stay within the program; the last sample ends at the
//   run's end; the compute samples are exactly the program's for that tile, with
//   the cycles their work costs; every superstep has one synchronization sample
//   of ipu_card::chip_sync_cycles, at the same cycles as on logical tile 0; and the
//   cycles of each kind add up to the device's totals.
std::optional<std::string> check_profile(const ipu_package::ProfileReport& report,
                                         const ProfileExpectation& expected);

}  // namespace ipu_gemm
