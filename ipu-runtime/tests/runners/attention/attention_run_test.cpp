#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../faulty_run.hpp"
#include "attention_plan.hpp"
#include "attention_runner.hpp"
#include "attention_shape.hpp"
#include "ipu_runner/physical_tile.hpp"

namespace ipu_attention {
namespace {

using ipu_runner::ExitStatus;
using ipu_runner_testing::FaultyRun;
using ipu_runner_testing::run_with_fault;

// On the device: outputs with low significand bits cleared, the lowest bit of a
// few outputs flipped, and a receiver left out of the multicast of keys and
// values all end the run on the first shape, before any shape is reported.
TEST(AttentionRun, DeviceFaultsFailTheFirstShape) {
    for (const std::string_view fault :
         {"fp16-accumulation", "compute-f16:flip,bit=0,one-in=4096", "multicast-receiver-drop"}) {
        SCOPED_TRACE(std::string(fault));
        std::vector<std::string> lines;
        const FaultyRun run = run_with_fault(fault, [&](ipu_sim::Device& device) {
            return run_attention(device, [&](const std::string& line) { lines.push_back(line); });
        });
        EXPECT_EQ(run.status, ExitStatus::failed);
        EXPECT_EQ(run.line.rfind(describe(encoder_shapes()[0]) + ": batch 0, head ", 0), 0u)
            << run.line;
        EXPECT_TRUE(lines.empty());
        EXPECT_EQ(run.activations.size(), 1u);
    }
}

// A bit of every FP16 output stuck at 0 or at 1: the sign, the top and the bottom
// bit of the exponent, a significand bit. Each is 0 in some outputs and 1 in
// others, so each fault changes outputs, and the run fails on them.
TEST(AttentionRun, EveryStuckOutputBitChangesOutputsAndFails) {
    for (const unsigned bit : {15u, 14u, 10u, 4u}) {
        for (const std::string kind : {"stuck-0", "stuck-1"}) {
            const std::string fault = "compute-f16:" + kind + ",bit=" + std::to_string(bit);
            const FaultyRun run = run_with_fault(fault, [](ipu_sim::Device& device) {
                return run_attention(device, [](const std::string&) {});
            });
            EXPECT_EQ(run.activations.size(), 1u) << fault;
            EXPECT_EQ(run.status, ExitStatus::failed) << fault << ": " << run.line;
        }
    }
}

// An exponent bit flipped in every output of one tile, the last of each shape in
// turn: the run fails on the first shape that uses the tile, naming it by its
// physical number.
TEST(AttentionRun, AWrongOutputNamesTheTileThatComputedIt) {
    for (const AttentionShape& shape : encoder_shapes()) {
        const AttentionPlan plan = plan_attention(shape);
        const std::uint16_t physical = ipu_runner::physical_tile(plan.tile(
            static_cast<std::uint32_t>(shape.head_count() - 1), plan.blocks_per_head() - 1));
        const std::string fault = "compute-f16:flip,bit=12,tile=" + std::to_string(physical);
        const FaultyRun run = run_with_fault(fault, [](ipu_sim::Device& device) {
            return run_attention(device, [](const std::string&) {});
        });
        EXPECT_EQ(run.status, ExitStatus::failed) << fault;
        EXPECT_NE(run.line.find("(physical " + std::to_string(physical) + ", "), std::string::npos)
            << fault << ": " << run.line;
    }
}

// Faults on one tile of the data flow of the first head of the first shape, whose
// keys and values the host writes to its home tile and the home multicasts to
// the tile of its second query block: the run fails naming that tile by its
// physical number and saying how the data went wrong there.
TEST(AttentionRun, AWrongOutputIsFollowedBackToTheTileWhereItWentWrong) {
    const AttentionPlan plan = plan_attention(encoder_shapes()[0]);
    const std::string home = std::to_string(ipu_runner::physical_tile(plan.tile(0, 0)));
    const std::string second = std::to_string(ipu_runner::physical_tile(plan.tile(0, 1)));
    const struct {
        std::string fault;
        std::string tile;
        std::string clause;
    } cases[] = {
        {"compute-f16:flip,bit=3,tile=" + second, second,
         "outputs of batch 0, head 0, tokens 32 to 63 went wrong where computed"},
        {"exchange-sender:flip,bit=9,tile=" + home, home,
         "of batch 0, head 0 went wrong on the way"},
        {"exchange-receiver:flip,bit=9,tile=" + second, second,
         "of batch 0, head 0 went wrong on the way"},
        {"h2d-payload:flip,bit=20,tile=" + home, home,
         "of batch 0, head 0, tokens 0 to 31 went wrong where the host wrote"},
        {"host-buffer:flip,bit=12,tile=" + second, second,
         "outputs of batch 0, head 0, tokens 32 to 63 went wrong on the way to the host"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const FaultyRun run = run_with_fault(c.fault, [](ipu_sim::Device& device) {
            return run_attention(device, [](const std::string&) {});
        });
        EXPECT_EQ(run.status, ExitStatus::failed);
        EXPECT_NE(run.line.find(c.clause), std::string::npos) << run.line;
        EXPECT_NE(run.line.find("(physical " + c.tile + ", "), std::string::npos) << run.line;
    }
}

// The decoder of the first shape's second query block tile takes every address
// for one with bit 19 set: what the shape writes from 0x0 up lands on the
// background at its alias from 0x80000 up, which the run watches.
TEST(AttentionRun, BytesOutsideTheSramAShapeUsesMustKeepTheirBackground) {
    const AttentionPlan plan = plan_attention(encoder_shapes()[0]);
    const std::uint16_t second = ipu_runner::physical_tile(plan.tile(0, 1));
    const FaultyRun run = run_with_fault(
        "sram-decode:stuck-1,bit=19,tile=" + std::to_string(second),
        [](ipu_sim::Device& device) { return run_attention(device, [](const std::string&) {}); });
    EXPECT_EQ(run.status, ExitStatus::failed);
    EXPECT_TRUE(run.line.starts_with(describe(encoder_shapes()[0]) +
                                     ": address-alias sentinel: first mismatch at tile "))
        << run.line;
    EXPECT_NE(run.line.find("(physical " + std::to_string(second) + ", "), std::string::npos)
        << run.line;
    EXPECT_NE(run.line.find("(address bit 19)"), std::string::npos) << run.line;
}

}  // namespace
}  // namespace ipu_attention
