/*
 * Runs a random graph on a card and checks it against a host model. In the program, the first
 * superstep fills every window with a pattern codelet, and each phase becomes one superstep whose
 * exchange is compiled from that phase's transfers, mapped to physical tiles. The host replays the
 * same phases on copies of the initial pattern to get the expected window contents.
 * run_checked_program then runs the program and compares every window.
 */
#include "random_graph_run.hpp"

#include <algorithm>
#include <string>

#include "ipu_runner/checked_run.hpp"
#include "ipu_runner/on_card.hpp"
#include "ipu_runner/pattern_codelet.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_try/try.hpp"
#include "randomized_settings.hpp"

namespace ipu_randomized_runner {
namespace {

constexpr std::uint32_t window_stream = 81;

ipu_exchange::ExchangeTransfer device_transfer(const RandomGraph& graph,
                                               const RandomTransfer& transfer) {
    // Window-relative offsets become tile addresses by adding the window base, and tile numbers
    // pass through physical_tile before they reach the exchange.
    const TileWindow& sender = graph.windows[transfer.sender];
    ipu_exchange::ExchangeTransfer result{ipu_runner::physical_tile(sender.tile),
                                          sender.base + transfer.source_offset,
                                          transfer.length,
                                          {}};
    for (const RandomReceiver& receiver : transfer.receivers) {
        const TileWindow& window = graph.windows[receiver.window];
        result.receivers.push_back(
            {ipu_runner::physical_tile(window.tile), window.base + receiver.offset});
    }
    return result;
}

std::string describe(const RandomGraph& graph) {
    std::size_t transfers = 0;
    std::size_t multicasts = 0;
    for (const auto& phase : graph.phases) {
        transfers += phase.size();
        // A multicast is counted as any transfer with more than one receiver.
        multicasts += static_cast<std::size_t>(std::count_if(
            phase.begin(), phase.end(), [](const auto& t) { return t.receivers.size() > 1; }));
    }
    return "seed " + std::to_string(graph.seed) + ": " + std::to_string(graph.phases.size()) +
           " phases, " + std::to_string(transfers) + " transfers (" + std::to_string(multicasts) +
           " multicasts) over " + std::to_string(graph.windows.size()) + " tiles";
}

}  // namespace

std::vector<std::uint8_t> initial_window(const RandomGraph& graph, std::size_t window) {
    const TileWindow& w = graph.windows[window];
    // Uses the same stream, tile, base and length that the phase-0 pattern codelet of this window
    // is given.
    return ipu_runner::pattern_bytes({window_stream, w.tile}, w.base, window_bytes);
}

std::expected<ipu_card::Program, ipu_exchange::ExchangeError> build_random_program(
    const RandomGraph& graph) {
    ipu_card::Program program;
    for (std::size_t p = 0; p < graph.phases.size(); ++p) {
        ipu_card::Superstep step{.operation = "random exchange phase " + std::to_string(p),
                                 .compute = {},
                                 .exchange = {},
                                 .host_sends = {}};
        // The pattern codelets are added only to the first superstep's compute, so later phases
        // start from whatever the exchanges have left.
        if (p == 0) {
            for (const TileWindow& window : graph.windows) {
                step.compute.push_back(ipu_runner::pattern_codelet(
                    window.tile, {window_stream, window.tile}, {window.base, window_bytes}));
            }
        }
        std::vector<ipu_exchange::ExchangeTransfer> transfers;
        for (const RandomTransfer& transfer : graph.phases[p]) {
            transfers.push_back(device_transfer(graph, transfer));
        }
        // A compile error ends the build, and its ExchangeError is returned to the caller.
        auto exchange = ipu_exchange::ExchangeSchedule::compile(std::move(transfers));
        IPU_TRY(exchange);
        step.exchange = std::move(*exchange);
        program.supersteps.push_back(std::move(step));
    }
    return program;
}

std::vector<std::vector<std::uint8_t>> expected_windows(const RandomGraph& graph) {
    std::vector<std::vector<std::uint8_t>> windows;
    for (std::size_t w = 0; w < graph.windows.size(); ++w) {
        windows.push_back(initial_window(graph, w));
    }
    for (const auto& phase : graph.phases) {
        // Every transfer of a phase reads its source from the snapshot taken before the phase. For
        // example, if one transfer sends window 2's bytes 0..9 while another writes its bytes
        // 5..14, the sent bytes are the ones from before the phase.
        const std::vector<std::vector<std::uint8_t>> before = windows;
        for (const RandomTransfer& transfer : phase) {
            const auto source = before[transfer.sender].begin() + transfer.source_offset;
            for (const RandomReceiver& receiver : transfer.receivers) {
                std::copy(source, source + transfer.length,
                          windows[receiver.window].begin() + receiver.offset);
            }
        }
    }
    return windows;
}

ipu_runner::RunnerOutcome run_random_graph(const RandomGraph& graph, ipu_card::Card& card) {
    const auto windows = expected_windows(graph);
    std::vector<ipu_runner::TileExpectation> expectations;
    for (std::size_t w = 0; w < windows.size(); ++w) {
        // Each expectation covers all window_bytes at the window's base, so bytes no transfer
        // touched must still hold the initial pattern.
        expectations.push_back(
            {"window after all phases", graph.windows[w].tile, graph.windows[w].base, windows[w]});
    }
    const auto program = build_random_program(graph);
    if (!program) {
        return std::unexpected(
            ipu_runner::RunnerFailure::device("compiling the random graph", program.error()));
    }
    const auto totals = ipu_runner::run_checked_program(
        card, ipu_runner::CheckedRun(std::move(expectations)), {}, *program, "the random graph");
    IPU_TRY(totals);
    return describe(graph) + ", " + std::to_string(totals->bytes_checked) + " bytes checked, " +
           std::to_string(totals->cycles) + " cycles";
}

ipu_runner::RunnerOutcome run_randomized_e2e() {
    // The seed appears in the summary line through describe, so the graph can be generated again
    // from it.
    const auto seed = read_random_seed();
    IPU_TRY(seed);
    const RandomGraph graph = generate_random_graph(*seed);
    return ipu_runner::on_card([&](ipu_card::Card& card) { return run_random_graph(graph, card); });
}

}  // namespace ipu_randomized_runner
