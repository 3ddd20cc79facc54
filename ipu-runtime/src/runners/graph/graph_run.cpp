/*
 * Runs graphs on the card and checks them. run_graph passes a plan's expectations, inputs and
 * program to ipu_runner::run_checked_program, then marches the SRAM of its marched tiles.
 * run_graphs builds and runs each entry in turn and builds the summary line. run_hardware_e2e
 * reads the selection and runs it inside on_card.
 */
#include "graph_run.hpp"

#include "graph_settings.hpp"
#include "ipu_runner/on_card.hpp"
#include "ipu_runner/sram_march.hpp"
#include "ipu_try/try.hpp"

namespace ipu_graph_runner {

std::expected<ipu_runner::RunTotals, ipu_runner::RunnerFailure> run_graph(const GraphPlan& plan,
                                                                          ipu_card::Card& card) {
    const auto totals =
        ipu_runner::run_checked_program(card, ipu_runner::CheckedRun(plan.expectations),
                                        plan.inputs, plan.program, plan.description);
    // The march runs only after a successful run and only when tiles are listed. A failed run's
    // error is returned unchanged, and a failed march replaces the totals with its error through
    // IPU_TRY.
    if (!totals || plan.marched_tiles.empty()) {
        return totals;
    }
    IPU_TRY(ipu_runner::march_sram(card, plan.marched_tiles));
    return totals;
}

ipu_runner::RunnerOutcome run_graphs(std::span<const GraphEntry> graphs, ipu_card::Card& card) {
    std::string summary;
    for (const GraphEntry& graph : graphs) {
        const auto plan = graph.build();
        // A graph the exchange compiler refuses is reported as a device failure named after that
        // graph, and the graphs after it do not run.
        if (!plan) {
            return std::unexpected(ipu_runner::RunnerFailure::device(
                "compiling the " + std::string(graph.name) + " graph", plan.error()));
        }
        const auto totals = run_graph(*plan, card);
        if (!totals) {
            auto failure = totals.error();
            failure.line = std::string(graph.name) + ": " + failure.line;
            return std::unexpected(std::move(failure));
        }
        // "; " separates graphs but does not lead the line, for example "fanout: multicast of 512
        // bytes from tile 0 to 1471 tiles, N bytes checked, M cycles".
        summary += (summary.empty() ? "" : "; ") + std::string(graph.name) + ": " +
                   plan->description + ", " + std::to_string(totals->bytes_checked) +
                   " bytes checked, " + std::to_string(totals->cycles) + " cycles";
        if (!plan->marched_tiles.empty()) {
            summary +=
                ", the SRAM of " + std::to_string(plan->marched_tiles.size()) + " tiles marched";
        }
    }
    return summary;
}

ipu_runner::RunnerOutcome run_hardware_e2e() {
    // The selection is read before on_card is called, so a bad IPU_GRAPH_TEST fails without
    // opening the card.
    const auto selection = read_graph_selection();
    IPU_TRY(selection);
    return ipu_runner::on_card([&](ipu_card::Card& card) { return run_graphs(*selection, card); });
}

}  // namespace ipu_graph_runner
