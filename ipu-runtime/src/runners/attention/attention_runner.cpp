#include "attention_runner.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "attention_check.hpp"
#include "attention_data_flow.hpp"
#include "attention_inputs.hpp"
#include "attention_plan.hpp"
#include "attention_program.hpp"
#include "ipu_exchange/topology.hpp"
#include "ipu_runner/device_settings.hpp"
#include "ipu_runner/tile_io.hpp"
#include "ipu_runner/unwritten_sram.hpp"

namespace ipu_attention {
namespace {

using ipu_runner::RunnerFailure;
using Failure = std::unexpected<RunnerFailure>;

// Each head's keys and values to its home tile, each block's query rows to its tile.
ipu_runner::DeviceStep write_inputs(const AttentionPlan& plan, const AttentionInputs& inputs,
                                    ipu_sim::Device& device) {
    for (std::uint32_t head = 0; head < plan.shape.head_count(); ++head) {
        const std::uint16_t home = plan.tile(head, 0);
        if (auto keys = ipu_runner::write_tile(device, home, plan.key_address(),
                                               bytes_of(inputs.head_slice(inputs.key, head)));
            !keys) {
            return keys;
        }
        if (auto values = ipu_runner::write_tile(device, home, plan.value_address(),
                                                 bytes_of(inputs.head_slice(inputs.value, head)));
            !values) {
            return values;
        }
        for (std::uint32_t block = 0; block < plan.blocks_per_head(); ++block) {
            const auto rows = std::span(inputs.query)
                                  .subspan(plan.tensor_offset(head, block),
                                           std::size_t{plan.rows(block)} * plan.shape.head_dim);
            if (auto queries = ipu_runner::write_tile(device, plan.tile(head, block),
                                                      plan.query_address(), bytes_of(rows));
                !queries) {
                return queries;
            }
        }
    }
    return {};
}

std::vector<_Float16> output_tensor(std::span<const std::uint8_t> bytes) {
    std::vector<_Float16> tensor(bytes.size() / sizeof(_Float16));
    std::memcpy(tensor.data(), bytes.data(), tensor.size() * sizeof(_Float16));
    return tensor;
}

// The failure of a shape whose outputs the criterion refuses: the refusal, then,
// when the device lets the runner read what it needs, where the output it names
// went wrong.
RunnerFailure refused(const AttentionPlan& plan, const AttentionInputs& inputs,
                      const Refusal& refusal, std::span<const std::uint8_t> gathered,
                      ipu_sim::Device& device) {
    std::string line = describe(plan.shape) + ": " + refusal.line;
    const auto at = plan.head_block(refusal.output);
    const auto rows = gathered.subspan(plan.tensor_offset(at.head, at.block) * sizeof(_Float16),
                                       plan.block_bytes(at.block));
    if (const auto origin = ipu_runner::trace_gathered_data(
            device, query_block_flow(plan, inputs, at.head, at.block), rows,
            plan.output_place(refusal.output).address)) {
        line += "; " + *origin;
    }
    return RunnerFailure(ipu_runner::ExitStatus::failed, std::move(line));
}

// Adds the SRAM that `plan` writes into on each logical tile, from address 0 up,
// to `used`: each block's tile holds the keys, values, query rows and output rows.
void add_sram_used(const AttentionPlan& plan, std::vector<std::uint64_t>& used) {
    for (std::uint32_t head = 0; head < plan.shape.head_count(); ++head) {
        for (std::uint32_t block = 0; block < plan.blocks_per_head(); ++block) {
            std::uint64_t& bytes = used[plan.tile(head, block)];
            bytes = std::max<std::uint64_t>(bytes, plan.output_address() + plan.block_bytes(block));
        }
    }
}

// Runs one shape and returns its report line. `used` is the SRAM the shapes so
// far wrote into on each tile, which may hold nothing else; this one's is added.
std::expected<std::string, RunnerFailure> check_shape(std::size_t index, ipu_sim::Device& device,
                                                      std::vector<std::uint64_t>& used) {
    const AttentionInputs inputs = encoder_inputs(index);
    const AttentionShape& shape = inputs.shape;
    const AttentionPlan plan = plan_attention(shape);
    if (auto written = write_inputs(plan, inputs, device); !written) {
        return Failure(std::move(written.error()));
    }
    device.fence();

    const auto output_buffer =
        device.create_host_buffer(static_cast<std::uint32_t>(shape.tensor_elements() * 2));
    const auto cycles =
        ipu_runner::run_built_program(device, build_attention_program(plan, output_buffer),
                                      "attention exchange schedule", "the attention program");
    if (!cycles) {
        return Failure(cycles.error());
    }

    const auto gathered = device.host_buffer(output_buffer);
    const AttentionComparison comparison =
        compare_with_reference(inputs, plan.key_block, output_tensor(gathered));
    if (const auto refusal = judge_comparison(plan, comparison)) {
        return Failure(refused(plan, inputs, *refusal, gathered, device));
    }
    add_sram_used(plan, used);
    if (auto checked = ipu_runner::check_nothing_past(device, used); !checked) {
        RunnerFailure failure = std::move(checked.error());
        failure.line = describe(shape) + ": " + failure.line;
        return Failure(std::move(failure));
    }
    return describe(shape) + ": " + describe_comparison(comparison) + ", on " +
           std::to_string(plan.tile_count()) + " tiles, " +
           std::to_string(cycles->end_cycle - cycles->start_cycle) + " cycles";
}

}  // namespace

ipu_runner::RunnerOutcome run_attention(ipu_sim::Device& device, const ShapeReport& report) {
    const auto shapes = encoder_shapes();
    std::vector<std::uint64_t> used(ipu_exchange::c600_tile_count, 0);
    for (std::size_t index = 0; index < shapes.size(); ++index) {
        const auto line = check_shape(index, device, used);
        if (!line) {
            return Failure(line.error());
        }
        report(*line);
    }
    return "FP16 FlashAttention of " + std::to_string(shapes.size()) +
           " encoder shapes matches the double-precision attention: " + describe_criterion();
}

ipu_runner::RunnerOutcome run_attention_f16_e2e(const ShapeReport& report) {
    auto device = ipu_runner::open_device();
    if (!device) {
        return Failure(RunnerFailure(device.error()));
    }
    return run_attention(*device, report);
}

}  // namespace ipu_attention
