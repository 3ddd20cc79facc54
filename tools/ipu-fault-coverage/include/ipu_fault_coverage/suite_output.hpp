#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "ipu_fault_coverage/fault_outcome.hpp"

namespace ipu_fault_coverage {

// The cases that failed in one run of the suite, in the order they ran, from the
// harness's JSON report (`--gtest_output=json:...`) and the run's standard output
// and error written to one file (`log`). A case's runner line is the last line in
// its part of the log that starts with a runner's name and ": " ("ipu-host-e2e: "),
// not the device's own ("ipu-sim: "). Fails with one sentence when the report is
// not the harness's JSON.
std::expected<std::vector<CaseFailure>, std::string> failed_cases(std::string_view report_json,
                                                                  std::string_view log);

// How a case ended, from the suite's failure message and whether the suite's time
// limit stopped one of its runners.
CatchKind catch_kind(std::string_view message, bool stopped_by_time_limit);

}  // namespace ipu_fault_coverage
