#pragma once

#include <expected>
#include <span>

#include "graph_catalogue.hpp"
#include "graph_plan.hpp"
#include "ipu_card/card.hpp"
#include "ipu_runner/checked_run.hpp"
#include "ipu_runner/runner_main.hpp"

namespace ipu_graph_runner {

// The plan's program checked from end to end on `card`
// (ipu_runner::run_checked_program): the background around and at the aliases of
// every range its expectations cover, its inputs, then every expectation and the
// background; then the march of its marched tiles (ipu_runner::march_sram). The
// first mismatch or card refusal ends it.
std::expected<ipu_runner::RunTotals, ipu_runner::RunnerFailure> run_graph(const GraphPlan& plan,
                                                                          ipu_card::Card& card);

// Each of `graphs` in turn built and run by run_graph on `card`. Returns one summary
// of every graph ("<name>: ..." joined by "; "), or the first failure, its line
// led by the graph's name.
ipu_runner::RunnerOutcome run_graphs(std::span<const GraphEntry> graphs, ipu_card::Card& card);

// The whole of ipu-hardware-e2e: the graphs IPU_GRAPH_TEST selects
// (read_graph_selection), run by run_graphs on this machine's card
// (ipu_runner::on_card).
ipu_runner::RunnerOutcome run_hardware_e2e();

}  // namespace ipu_graph_runner
