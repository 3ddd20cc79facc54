#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "ipu_card/card.hpp"
#include "ipu_card/program.hpp"
#include "ipu_exchange/exchange_error.hpp"
#include "ipu_runner/runner_main.hpp"
#include "random_graph.hpp"

namespace ipu_randomized_runner {

// The bytes a window holds before the graph runs: its tile's pattern.
std::vector<std::uint8_t> initial_window(const RandomGraph& graph, std::size_t window);

// The device program: superstep 0 initializes every window by a codelet and runs
// phase 0, so the first phase sends freshly computed bytes; superstep p runs
// phase p. Errors are the exchange compiler's.
std::expected<ipu_card::Program, ipu_exchange::ExchangeError> build_random_program(
    const RandomGraph& graph);

// Every window after all phases, computed on the host: in each phase every
// transfer copies its sender's bytes as they were when the phase began.
std::vector<std::vector<std::uint8_t>> expected_windows(const RandomGraph& graph);

// The graph compiled and run on `card`, checked from end to end
// (ipu_runner::run_checked_program): every window against expected_windows, and
// the background around and at the aliases of every window. Returns the summary
// (the graph's shape, the bytes checked and the cycles), or the first refused step
// or mismatch.
ipu_runner::RunnerOutcome run_random_graph(const RandomGraph& graph, ipu_card::Card& card);

// The whole of ipu-randomized-e2e: the seed (read_random_seed), then the graph of
// the seed run by run_random_graph on this machine's card (ipu_runner::on_card).
ipu_runner::RunnerOutcome run_randomized_e2e();

}  // namespace ipu_randomized_runner
