#include "graph_run.hpp"

#include <gtest/gtest.h>

#include "../runner_endings.hpp"
#include "graph_catalogue.hpp"
#include "ipu_runner/watched_memory.hpp"

namespace ipu_graph_runner {
namespace {

using ipu_runner::ExitStatus;
using ipu_runner_testing::RunnerEnding;

TEST(HardwareE2e, EndsAsItsSettingsAndTheDeviceSay) {
    const auto multicast = multicast_graph();
    ASSERT_TRUE(multicast.has_value());
    const RunnerEnding cases[] = {
        {{{"IPU_GRAPH_TEST", "multicast"}},
         ExitStatus::passed,
         "multicast: " + multicast->description + ", " +
             std::to_string(ipu_runner::WatchedMemory(multicast->expectations).checked_bytes()) +
             " bytes checked, "},
        // A failure is led by the name of the graph it happened in.
        {{{"IPU_GRAPH_TEST", "permutation"}, {"IPU_SIM_FAULT", "d2h-payload:wrap,bit=14"}},
         ExitStatus::failed,
         "permutation: own block: first mismatch at tile 0 (physical 0, row 0 column 0 lane 0), "
         "address 0x4000: "},
        // Every access with address bit 13 clear lands where it is set.
        {{{"IPU_GRAPH_TEST", "permutation"}, {"IPU_SIM_FAULT", "sram-decode:stuck-1,bit=13"}},
         ExitStatus::failed,
         "permutation: never-written address alias: first mismatch at tile 0 (physical 0, row 0 "
         "column 0 lane 0), address 0x6000: expected 0xa5, "},
        {{{"IPU_GRAPH_TEST", "fan-out"}}, ExitStatus::bad_setting, "IPU_GRAPH_TEST=\"fan-out\": "},
        {{{"IPU_GRAPH_TEST", "fanout"}, {"IPU_HOST_WRITE_JITTER_SEED", "007"}},
         ExitStatus::bad_setting,
         "IPU_HOST_WRITE_JITTER_SEED=\"007\": "},
    };
    ipu_runner_testing::expect_endings(run_hardware_e2e, {"IPU_GRAPH_TEST"}, cases);
}

}  // namespace
}  // namespace ipu_graph_runner
