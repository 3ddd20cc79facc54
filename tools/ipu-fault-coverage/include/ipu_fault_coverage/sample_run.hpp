#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "ipu_fault_coverage/card_defects.hpp"
#include "ipu_fault_coverage/fault_outcome.hpp"
#include "ipu_fault_coverage/progress_line.hpp"
#include "ipu_fault_coverage/suite_launcher.hpp"

namespace ipu_fault_coverage {

// The runs of a sample: one under each of `faults`, then one under each of
// `defects`, which may stop at their first failing case since only whether one
// fails and what it names count for them. Each run's power-on seed is drawn from
// `seed` and the run's place in the sample, so the sample is the same every time.
std::vector<SuiteRunRequest> sample_runs(std::span<const ipu_sim::FaultSpec> faults,
                                         std::span<const CardDefect> defects, std::uint64_t seed);

// Runs the suite once as each of `runs` says, `jobs` runs at a time, and gives the
// outcomes in the order of `runs`; `progress` is redrawn after every run. The
// first run that fails (see SuiteLauncher::run) stops the sample: no new run starts,
// and its line is the error.
std::expected<std::vector<FaultOutcome>, std::string> run_sample(
    const SuiteLauncher& launcher, const std::vector<SuiteRunRequest>& runs, unsigned jobs,
    ProgressLine& progress);

}  // namespace ipu_fault_coverage
