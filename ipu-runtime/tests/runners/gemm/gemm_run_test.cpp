#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../faulty_run.hpp"
#include "gemm_runner.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "test_support/temp_dir.hpp"

namespace ipu_gemm {
namespace {

using ipu_runner_testing::FaultyRun;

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

FaultyRun run_with_fault(std::string_view fault, std::uint32_t dimension) {
    return ipu_runner_testing::run_with_fault(fault, [&](ipu_sim::Device& device) {
        return run_gemm(settings_for(dimension), device, std::nullopt);
    });
}

// Each fault breaks data on its way through the GEMM; the run must end with the
// first wrong byte (status 1), and the device must have said what it injected.
TEST(GemmRun, DeviceFaultsEndTheRunAtTheFirstWrongByte) {
    for (const std::string_view fault :
         {"route-lane-stuck", "h2d-packet-drop", "h2d-late-landing", "exchange-drop",
          "exchange-bit-flip", "multicast-receiver-drop", "compute-f32:flip,bit=0",
          "skipped-sync"}) {
        SCOPED_TRACE(std::string(fault));
        const FaultyRun run = run_with_fault(fault, 40);
        EXPECT_EQ(run.status, ipu_runner::ExitStatus::failed);
        EXPECT_NE(run.line.find("first mismatch at tile"), std::string::npos) << run.line;
        EXPECT_EQ(run.activations.size(), 1u);
    }
}

// A bit of every FP32 partial and sum stuck at 0 or at 1, in the suite's 128 x 128
// product: the sign, the top and the bottom bit of the exponent, a significand
// bit. Each is 0 in some results and 1 in others, so each fault changes results,
// and the run fails on them.
TEST(GemmRun, EveryStuckResultBitChangesResultsAndFails) {
    for (const unsigned bit : {31u, 30u, 23u, 7u}) {
        for (const std::string kind : {"stuck-0", "stuck-1"}) {
            const std::string fault = "compute-f32:" + kind + ",bit=" + std::to_string(bit);
            const FaultyRun run = run_with_fault(fault, 128);
            EXPECT_EQ(run.activations.size(), 1u) << fault;
            EXPECT_EQ(run.status, ipu_runner::ExitStatus::failed) << fault << ": " << run.line;
        }
    }
}

// Faults on one tile of output block C(1,2)'s data flow in a 40 x 40 product
// (3 x 3 x 3 blocks): the run fails naming that tile by its physical number and
// saying how the data went wrong there.
TEST(GemmRun, AWrongOutputIsFollowedBackToTheTileWhereItWentWrong) {
    const GemmPlan plan = *plan_gemm(40);
    const auto physical = [](std::uint16_t logical) {
        return std::to_string(ipu_runner::physical_tile(logical));
    };
    const std::string product = physical(plan.product_tile(1, 2, 2));
    const std::string output = physical(plan.output_tile({1, 2}));
    const std::string home = physical(plan.product_tile(1, 0, 2));
    const struct {
        std::string fault;
        std::string tile;
        std::string clause;
    } cases[] = {
        {"compute-f32:flip,bit=3,tile=" + product, product,
         "partial A(1,2) x B(2,2) went wrong where computed"},
        {"compute-f32:stuck-1,bit=30,tile=" + output, output,
         "partial A(1,0) x B(0,2) went wrong where computed"},
        {"sync:skip,tile=" + product, product,
         "partial A(1,2) x B(2,2) went wrong on the way from"},
        {"exchange-receiver:flip,bit=9,tile=" + product, product,
         "operand A(1,2) went wrong on the way from"},
        {"h2d-payload:flip,bit=20,tile=" + home, home,
         "operand A(1,2) went wrong where the host wrote to"},
        {"host-buffer:flip,bit=5,tile=" + output, output,
         "sum C(1,2) went wrong on the way to the host"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const FaultyRun run = run_with_fault(c.fault, 40);
        EXPECT_EQ(run.status, ipu_runner::ExitStatus::failed);
        EXPECT_NE(run.line.find("; " + c.clause), std::string::npos) << run.line;
        EXPECT_NE(run.line.find("(physical " + c.tile + ", "), std::string::npos) << run.line;
    }
}

// The decoder of product (1,2,2)'s tile takes every address for one with bit 12
// set: what the product writes from 0x0 up lands on the background from 0x1000 up,
// which the run watches beside the SRAM it uses.
TEST(GemmRun, BytesOutsideTheSramTheProductUsesMustKeepTheirBackground) {
    const GemmPlan plan = *plan_gemm(40);
    const std::uint16_t product = ipu_runner::physical_tile(plan.product_tile(1, 2, 2));
    const FaultyRun run =
        run_with_fault("sram-decode:stuck-1,bit=12,tile=" + std::to_string(product), 40);
    EXPECT_EQ(run.status, ipu_runner::ExitStatus::failed);
    EXPECT_TRUE(run.line.starts_with("address-alias sentinel: first mismatch at tile "))
        << run.line;
    EXPECT_NE(run.line.find("(physical " + std::to_string(product) + ", "), std::string::npos)
        << run.line;
    EXPECT_NE(run.line.find("(address bit 12)"), std::string::npos) << run.line;
}

// Faults of the step records, counters and clock a profile is made of: the run
// ends with the profile's first disagreement (status 1) and writes nothing.
TEST(GemmRun, ProfileFaultsEndTheRunBeforeTheProfileIsWritten) {
    const test_support::TempDir directory;
    for (const std::string_view fault :
         {"profile-missing-tile", "profile-missing-kind", "profile-zero-clock",
          "profile-records:drop,one-in=500,seed=1", "profile-records:misroute,one-in=500,seed=2",
          "profile-records:swap,one-in=500,seed=3", "profile-records:mislabel,one-in=500,seed=4",
          "profile-records:delay,cycles=1,one-in=500,seed=5", "profile-records:misroute,tile=0",
          "profile-counters:flip,bit=0,one-in=500,seed=6", "profile-counters:stuck-1,bit=40",
          "profile-clock:flip,bit=0", "profile-clock:stuck-0,bit=7"}) {
        SCOPED_TRACE(std::string(fault));
        ipu_sim::Device device(ipu_sim::DeviceConfig{.fault = ipu_sim::parse_fault(fault).value(),
                                                     .fault_sink = [](std::string_view) {}});
        const std::string target = directory.file("profile.capnp");
        const auto outcome = run_gemm(GemmSettings{*plan_gemm(40), std::nullopt, target}, device,
                                      *PendingProfileFile::create(target));
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().status, ipu_runner::ExitStatus::failed);
        // The counters and records are checked after every run; the profile's own
        // truth against the program before it is written.
        const std::string& line = outcome.error().line;
        EXPECT_TRUE(line.starts_with("profile: ") || line.starts_with("cycle accounts: ")) << line;
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

}  // namespace
}  // namespace ipu_gemm
