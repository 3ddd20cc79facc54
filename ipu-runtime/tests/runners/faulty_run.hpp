#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ipu_runner/runner_main.hpp"
#include "ipu_sim/device.hpp"
#include "ipu_sim/fault.hpp"

namespace ipu_runner_testing {

// How one run of a runner on a device with one fault ended: its status and its
// summary or failure line, and the lines the device reported on the fault's first
// change to anything (none when the fault changed nothing).
struct FaultyRun {
    ipu_runner::ExitStatus status;
    std::string line;
    std::vector<std::string> activations;
};

// Runs `run` on a fresh device that injects `fault` and records no steps.
inline FaultyRun run_with_fault(
    std::string_view fault, const std::function<ipu_runner::RunnerOutcome(ipu_sim::Device&)>& run) {
    std::vector<std::string> activations;
    ipu_sim::Device device(ipu_sim::DeviceConfig{
        .fault = ipu_sim::parse_fault(fault).value(),
        .fault_sink = [&](std::string_view line) { activations.emplace_back(line); },
        .record_steps = false});
    const ipu_runner::RunnerOutcome outcome = run(device);
    return FaultyRun{outcome ? ipu_runner::ExitStatus::passed : outcome.error().status,
                     outcome ? *outcome : outcome.error().line, std::move(activations)};
}

}  // namespace ipu_runner_testing
