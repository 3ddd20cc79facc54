#pragma once

#include "host_scenario.hpp"
#include "ipu_runner/runner_main.hpp"
#include "ipu_sim/device.hpp"

namespace ipu_host_runner {

// Runs the scenario on `device` and checks every byte it leaves on the tiles and in
// the host buffer against the host's reference:
// 1. H2D the sentinels around and at the aliases of every holder tile's ranges
//    (ipu_runner::WatchedMemory), then, for H2D data, the data; fence. Nothing is
//    read back before the program runs: a read would wait for what is in flight,
//    and a fence that returns too early must show in what the program makes of
//    the data.
// 2. Run the program (initialize, compute, relay, tiles sending to the host).
// 3. D2H every holder tile's data and sentinels, and check the host buffer.
// Returns the summary line, or the first mismatch or device refusal.
ipu_runner::RunnerOutcome run_host_scenario(const HostScenario& scenario, ipu_sim::Device& device);

// The whole of ipu-host-e2e: its settings (read_host_settings), a device with the
// device settings of this process (ipu_runner::open_device), then the scenario of
// the settings run by run_host_scenario.
ipu_runner::RunnerOutcome run_host_e2e();

}  // namespace ipu_host_runner
