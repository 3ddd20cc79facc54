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

}  // namespace
}  // namespace ipu_attention
