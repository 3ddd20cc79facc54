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
        // A failure is led by the name of the graph it happened in. Reads from 0x4000
        // up come from 0x0 up, where no sentinel was written: the sentinels are read
        // back before the program runs.
        {{{"IPU_GRAPH_TEST", "permutation"}, {"IPU_SIM_FAULT", "d2h-payload:wrap,bit=14"}},
         ExitStatus::failed,
         "permutation: guard beside written data: first mismatch at tile 0 (physical 0, row 0 "
         "column 0 lane 0), address 0x4100: expected 0xd2, actual 0xa5 (bits 0x77); it reads as "
         "never-written SRAM"},
        // Every access with address bit 13 clear lands where it is set.
        {{{"IPU_GRAPH_TEST", "permutation"}, {"IPU_SIM_FAULT", "sram-decode:stuck-1,bit=13"}},
         ExitStatus::failed,
         "permutation: never-written address alias: first mismatch at tile 0 (physical 0, row 0 "
         "column 0 lane 0), address 0x6000: expected 0xa5, actual 0x2e (bits 0x8b); these bytes "
         "belong at address 0x4000 (address bit 13)"},
        {{{"IPU_GRAPH_TEST", "fan-out"}}, ExitStatus::bad_setting, "IPU_GRAPH_TEST=\"fan-out\": "},
        {{{"IPU_GRAPH_TEST", "fanout"}, {"IPU_HOST_WRITE_JITTER_SEED", "007"}},
         ExitStatus::bad_setting,
         "IPU_HOST_WRITE_JITTER_SEED=\"007\": "},
    };
    ipu_runner_testing::expect_endings(run_hardware_e2e, {"IPU_GRAPH_TEST"}, cases);
}

}  // namespace
}  // namespace ipu_graph_runner
