#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gemm_runner.hpp"

namespace ipu_gemm {
namespace {

GemmSettings settings_for(std::uint32_t dimension) {
    const GemmPlan plan = *plan_gemm(dimension);
    return GemmSettings{plan, BlockCoordinate{plan.grid - 1, plan.grid - 1}, std::nullopt};
}

TEST(GemmRun, EveryBlockingMatchesTheHostProductOnTheDevice) {
    for (const std::uint32_t dimension : {1u, 16u, 17u, 40u}) {
        ipu_sim::Device device;
        const auto outcome = run_gemm(settings_for(dimension), device, std::nullopt);
        ASSERT_TRUE(outcome.has_value()) << dimension << ": " << outcome.error().line;
        EXPECT_NE(outcome->find("within its error bound, and so does output block"),
                  std::string::npos)
            << *outcome;
    }
}

// Each fault breaks data on its way through the GEMM; the run must end with the
// first wrong byte (status 1), and the device must have said what it injected.
TEST(GemmRun, DeviceFaultsEndTheRunAtTheFirstWrongByte) {
    for (const std::string_view fault :
         {"route-lane-stuck", "h2d-packet-drop", "h2d-late-landing", "exchange-drop",
          "exchange-bit-flip", "multicast-receiver-drop", "compute-f32:flip,bit=0",
          "skipped-sync"}) {
        SCOPED_TRACE(std::string(fault));
        std::vector<std::string> reports;
        ipu_sim::Device device(ipu_sim::DeviceConfig{
            .fault = ipu_sim::parse_fault(fault).value(),
            .fault_sink = [&](std::string_view line) { reports.emplace_back(line); }});
        const auto outcome = run_gemm(settings_for(40), device, std::nullopt);
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().status, ipu_runner::ExitStatus::failed);
        EXPECT_NE(outcome.error().line.find("first mismatch at tile"), std::string::npos)
            << outcome.error().line;
        EXPECT_EQ(reports.size(), 1u);
    }
}

}  // namespace
}  // namespace ipu_gemm
