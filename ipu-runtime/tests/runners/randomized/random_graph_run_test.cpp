/*
 * Runs the randomized runner end to end. A fixed seed must pass and report its phase count.
 * Injected faults must fail on the window check, with one failure's tile and address given
 * exactly. Bad seed or fault text must be refused as a bad setting. A second test rebuilds the
 * default seed's windows and checks that the summary's checked-byte count matches what CheckedRun
 * watches for them.
 */
#include "random_graph_run.hpp"

#include <gtest/gtest.h>

#include "../runner_endings.hpp"
#include "ipu_runner/checked_run.hpp"
#include "ipu_sim/device.hpp"
#include "randomized_settings.hpp"

namespace ipu_randomized_runner {
namespace {

using ipu_runner::ExitStatus;
using ipu_runner_testing::RunnerEnding;

TEST(RandomizedE2e, EndsAsItsSeedAndTheDeviceSay) {
    // A fixed seed keeps the phase count and the failing tile and address the same on every run.
    constexpr std::uint64_t seed = 7640891576956012809u;
    const RandomGraph graph = generate_random_graph(seed);
    const RunnerEnding cases[] = {
        {{{"IPU_RANDOM_SEED", std::to_string(seed)}},
         ExitStatus::passed,
         "seed 7640891576956012809: " + std::to_string(graph.phases.size()) + " phases, "},
        {{{"IPU_RANDOM_SEED", std::to_string(seed)},
          {"IPU_SIM_FAULT", "sram-storage:stuck-1,bit=2,one-in=64,seed=5"}},
         ExitStatus::failed,
         "window after all phases: first mismatch at tile "},
        // Reads of the window at 0x53bcc come from 0x13bcc.
        {{{"IPU_RANDOM_SEED", std::to_string(seed)}, {"IPU_SIM_FAULT", "d2h-payload:wrap,bit=14"}},
         ExitStatus::failed,
         "window after all phases: first mismatch at tile 822 (physical 161, row 2 column 33 "
         "lane 0), address 0x53bcc: "},
        {{{"IPU_RANDOM_SEED", "18446744073709551616"}},
         ExitStatus::bad_setting,
         "IPU_RANDOM_SEED=\"18446744073709551616\": "},
        {{{"IPU_SIM_FAULT", "cosmic-ray"}},
         ExitStatus::bad_setting,
         "IPU_SIM_FAULT=\"cosmic-ray\": "},
    };
    ipu_runner_testing::expect_endings(run_randomized_e2e, {"IPU_RANDOM_SEED"}, cases);
}

// The summary counts every byte of every window and of the background around them.
TEST(RandomizedE2e, SummaryCountsEveryWindowsBytesAndItsBackground) {
    // With IPU_RANDOM_SEED cleared, the runner uses default_seed, so the windows rebuilt here
    // match its run.
    const RandomGraph graph = generate_random_graph(default_seed);
    std::vector<ipu_runner::TileExpectation> windows;
    for (const TileWindow& window : graph.windows) {
        // Only tile, base and size matter for counting watched bytes, so the contents are zeros.
        windows.push_back({"", window.tile, window.base, std::vector<std::uint8_t>(window_bytes)});
    }
    const std::uint64_t watched = ipu_runner::CheckedRun(windows).checked_bytes();
    std::vector<std::string> cleared = ipu_runner_testing::device_variables;
    cleared.push_back("IPU_RANDOM_SEED");
    const test_support::ScopedEnvironment environment({}, cleared);
    const auto outcome = run_randomized_e2e();
    ASSERT_TRUE(outcome.has_value()) << outcome.error().line;
    // The count is matched with its surrounding punctuation so that another number in the summary
    // cannot match it.
    EXPECT_NE(outcome->find(", " + std::to_string(watched) + " bytes checked, "), std::string::npos)
        << *outcome;
}

}  // namespace
}  // namespace ipu_randomized_runner
