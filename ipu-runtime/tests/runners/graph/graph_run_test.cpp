#include "graph_run.hpp"

#include <gtest/gtest.h>

#include "../runner_endings.hpp"
#include "graph_catalogue.hpp"
#include "ipu_runner/checked_run.hpp"
#include "ipu_sim/device.hpp"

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
             std::to_string(ipu_runner::CheckedRun(multicast->expectations).checked_bytes()) +
             " bytes checked, "},
        // A failure is led by the name of the graph it happened in. Reads from 0x4000
        // up come from 0x0 up.
        {{{"IPU_GRAPH_TEST", "permutation"}, {"IPU_SIM_FAULT", "d2h-payload:wrap,bit=14"}},
         ExitStatus::failed,
         "permutation: own block: first mismatch at tile 0 (physical 0, row 0 column 0 lane 0), "
         "address 0x4000: expected 0x2e, actual 0xca (bits 0xe4); these bytes belong at address "
         "0x0 (address bit 14); 1471 more tiles differ; on simulated C600, power-on seed 0x"},
        // Every access with address bit 13 clear lands where it is set: the background
        // the tile checks at 0x5000 is the one written for 0x7000.
        {{{"IPU_GRAPH_TEST", "permutation"}, {"IPU_SIM_FAULT", "sram-decode:stuck-1,bit=13"}},
         ExitStatus::failed,
         "permutation: address-alias sentinel: first mismatch at tile 0 (physical 0, row 0 "
         "column 0 lane 0), address 0x5000: expected 0x0a, actual 0x0b (bits 0x01); these bytes "
         "belong at address 0x7000 (address bit 13); 1471 more tiles differ; on simulated C600"},
        {{{"IPU_GRAPH_TEST", "fan-out"}}, ExitStatus::bad_setting, "IPU_GRAPH_TEST=\"fan-out\": "},
        {{{"IPU_GRAPH_TEST", "fanout"}, {"IPU_HOST_WRITE_JITTER_SEED", "007"}},
         ExitStatus::bad_setting,
         "IPU_HOST_WRITE_JITTER_SEED=\"007\": "},
    };
    ipu_runner_testing::expect_endings(run_hardware_e2e, {"IPU_GRAPH_TEST"}, cases);
}

}  // namespace
}  // namespace ipu_graph_runner
