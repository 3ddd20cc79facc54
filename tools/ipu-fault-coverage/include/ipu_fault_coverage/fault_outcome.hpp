#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ipu_sim/fault.hpp"

namespace ipu_fault_coverage {

// How a failed case ended, from the suite's failure message.
enum class CatchKind {
    WrongResult,  // the runner found a wrong result or a refused step (exit status 1)
    SuiteCheck,   // the suite's own check of what the runner left (the GEMM profile)
    TimeLimit,    // the runner ran past the suite's time limit and was killed
    Crash,        // the runner died of a signal
    RunnerError,  // the runner broke (exit status 3) or ended another way
};

// One case of the suite that failed under a fault.
struct CaseFailure {
    // The case's name, without the suite's "hardware." prefix.
    std::string name;
    // The suite's failure message (for a runner, "hardware capability ... failed with ...").
    std::string message;
    CatchKind how = CatchKind::WrongResult;
    // The last line its failing runner wrote under its own name ("ipu-host-e2e: ..."):
    // the first difference it found. Empty when the runner wrote none.
    std::string runner_line;

    friend bool operator==(const CaseFailure&, const CaseFailure&) = default;
};

// What one run of the whole suite under one fault showed.
struct FaultOutcome {
    ipu_sim::FaultSpec fault;
    // What the card's memories held at power-on in every runner of that run
    // (IPU_SIM_POWER_ON_SEED), so that the run can be reproduced.
    std::uint64_t power_on_seed = 0;
    // The device's report of the fault's first activation in some runner (the first
    // line of the activation file); empty when the fault changed nothing.
    std::string activation;
    // The cases that failed, in the order they ran.
    std::vector<CaseFailure> failures;

    bool activated() const { return !activation.empty(); }
    bool caught() const { return !failures.empty(); }

    friend bool operator==(const FaultOutcome&, const FaultOutcome&) = default;
};

}  // namespace ipu_fault_coverage
