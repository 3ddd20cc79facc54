#pragma once

#include "host_scenario.hpp"
#include "ipu_card/card.hpp"
#include "ipu_runner/runner_main.hpp"

namespace ipu_host_runner {

// Runs the scenario on `card` and checks every byte it leaves on the tiles and in
// the host buffer against the host's reference:
// 1. Put the background around and at the aliases of every holder tile's ranges
//    in place (ipu_runner::CheckedRun), then, for H2D data, write the data; fence.
//    Nothing is read back before the program runs: a read would wait for what is
//    in flight, and a fence that returns too early must show in what the program
//    makes of the data. The host buffer the tiles send to starts with its
//    background.
// 2. Run the program (initialize, compute, relay, tiles sending to the host).
// 3. Verify every holder tile's data and background, then every byte of the host
//    buffer.
// Returns the summary line, or the first mismatch or card refusal.
ipu_runner::RunnerOutcome run_host_scenario(const HostScenario& scenario, ipu_card::Card& card);

// The whole of ipu-host-e2e: its settings (read_host_settings), then the scenario
// of the settings run by run_host_scenario on this machine's card
// (ipu_runner::on_card).
ipu_runner::RunnerOutcome run_host_e2e();

}  // namespace ipu_host_runner
