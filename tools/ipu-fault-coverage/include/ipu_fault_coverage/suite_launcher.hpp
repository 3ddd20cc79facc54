#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ipu_fault_coverage/fault_outcome.hpp"
#include "ipu_process/child_process.hpp"

namespace ipu_fault_coverage {

// The suite's time limit for each runner during a coverage run, in seconds: a
// sound runner takes well under one, so a runner still going after this long was
// hung by its fault.
inline constexpr std::string_view runner_time_limit_seconds = "60";

// What one run of the suite showed: the device's first activation line (empty
// when its fault changed nothing, or it had none) and the failed cases.
struct SuiteRun {
    std::string activation;
    std::vector<CaseFailure> failures;
};

// One run of the suite: the fault the device injects (none: no fault), what the
// card's memories hold at power-on, and whether the suite may stop at its first
// failing case.
struct SuiteRunRequest {
    std::optional<ipu_sim::FaultSpec> fault;
    std::uint64_t power_on_seed = 0;
    bool first_failure_only = false;
};

// Runs the whole suite, once per call, under a fault. Each run has a directory of
// its own below `scratch` for the device's activation file, the harness's report,
// the suite's output and the GEMM profile (as TMPDIR), removed once the run is
// read. The suite gets this process's environment without any IPU_ variable, plus
// the fault, the power-on seed, the activation file and the runner time limit.
// Calls may run on several threads at once when their indices differ.
class SuiteLauncher {
  public:
    SuiteLauncher(std::filesystem::path suite, std::filesystem::path scratch);

    // Runs the suite as `request` says in directory number `index`. Fails with
    // one line when the suite cannot be started, ends other than with status 0 or
    // 101, or leaves no report it can read; that run's directory is then kept, and
    // the line names it.
    std::expected<SuiteRun, std::string> run(const SuiteRunRequest& request,
                                             std::size_t index) const;

  private:
    std::filesystem::path suite_;
    std::filesystem::path scratch_;
    // Every IPU_ variable of this process removed, the runner time limit set.
    ipu_process::EnvironmentChanges environment_;
};

}  // namespace ipu_fault_coverage
