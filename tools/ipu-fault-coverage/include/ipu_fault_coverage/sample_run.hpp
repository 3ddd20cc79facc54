#pragma once

#include <expected>
#include <string>
#include <vector>

#include "ipu_fault_coverage/fault_outcome.hpp"
#include "ipu_fault_coverage/progress_line.hpp"
#include "ipu_fault_coverage/suite_launcher.hpp"

namespace ipu_fault_coverage {

// Runs the suite once under each of `faults`, `jobs` runs at a time, and gives the
// outcomes in the order of `faults`; `progress` is redrawn after every run. The
// first run that fails (see SuiteLauncher::run) stops the sample: no new run starts,
// and its line is the error.
std::expected<std::vector<FaultOutcome>, std::string> run_sample(
    const SuiteLauncher& launcher, const std::vector<ipu_sim::FaultSpec>& faults, unsigned jobs,
    ProgressLine& progress);

}  // namespace ipu_fault_coverage
