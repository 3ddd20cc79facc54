#pragma once

#include <expected>
#include <string>
#include <vector>

#include "ipu_fault_coverage/card_defects.hpp"
#include "ipu_fault_coverage/fault_outcome.hpp"
#include "ipu_fault_coverage/progress_line.hpp"
#include "ipu_fault_coverage/sample_parameters.hpp"
#include "ipu_fault_coverage/suite_launcher.hpp"

namespace ipu_fault_coverage {

// A sample drawn whole: its faults (fault_sample.hpp), its card defects of each
// kind (card_defects.hpp), and its runs: one under each fault, then one under each
// defect, which may stop at their first failing case since only whether one fails
// and what it names count for them. A run's number is its place in `runs`.
struct DrawnSample {
    std::vector<ipu_sim::FaultSpec> faults;
    std::vector<CardDefect> defects;
    std::vector<SuiteRunRequest> runs;
};

// The sample that `parameters` describe. Each run's power-on seed is drawn from
// the sample's seed and the run's number, so the same parameters always give the
// same runs.
DrawnSample draw_sample(const SampleParameters& parameters);

// Runs the suite once as each of `runs` says, `jobs` runs at a time, and gives the
// outcomes in the order of `runs`; `progress` is redrawn after every run. The
// first run that fails (see SuiteLauncher::run) stops the sample: no new run starts,
// and its line is the error.
std::expected<std::vector<FaultOutcome>, std::string> run_sample(
    const SuiteLauncher& launcher, const std::vector<SuiteRunRequest>& runs, unsigned jobs,
    ProgressLine& progress);

}  // namespace ipu_fault_coverage
