/*
 * Checks the FP16 FlashAttention program on a card, one encoder shape after another. For each
 * shape, check_shape plans the tiles and claims the SRAM the plan uses so that the background
 * around it can be checked. It then writes the inputs, runs the program into a host buffer filled
 * with background, and judges the gathered outputs against the double-precision reference before
 * verifying the background. A refused output is explained by refused, which rebuilds the host
 * writes and traces the failing block's data back through its copies. run_attention stops at the
 * first failing shape.
 */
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
#include "ipu_runner/background.hpp"
#include "ipu_runner/checked_run.hpp"
#include "ipu_runner/on_card.hpp"
#include "ipu_runner/tile_io.hpp"

namespace ipu_attention {
namespace {

using ipu_runner::RunnerFailure;
using Failure = std::unexpected<RunnerFailure>;

// What the host writes: each head's keys and values to its home tile, each block's
// query rows to its tile.
std::vector<ipu_runner::TileExpectation> input_writes(const AttentionPlan& plan,
                                                      const AttentionInputs& inputs) {
    // Tiles here are logical, as plan.tile gives them. Keys and values go only to a head's home
    // tile (block 0), and the sharing superstep carries them to the others.
    std::vector<ipu_runner::TileExpectation> writes;
    const auto add = [&](const char* what, std::uint16_t tile, std::uint32_t address,
                         std::span<const _Float16> values) {
        const std::span<const std::uint8_t> bytes = bytes_of(values);
        writes.push_back({what, tile, address, {bytes.begin(), bytes.end()}});
    };
    for (std::uint32_t head = 0; head < plan.shape.head_count(); ++head) {
        const std::uint16_t home = plan.tile(head, 0);
        add("keys", home, plan.key_address(), inputs.head_slice(inputs.key, head));
        add("values", home, plan.value_address(), inputs.head_slice(inputs.value, head));
        for (std::uint32_t block = 0; block < plan.blocks_per_head(); ++block) {
            // A block's query rows are contiguous in the tensor: rows(block) × head_dim elements
            // from the block's tensor offset, fewer in a head's last block.
            add("queries", plan.tile(head, block), plan.query_address(),
                std::span(inputs.query)
                    .subspan(plan.tensor_offset(head, block),
                             std::size_t{plan.rows(block)} * plan.shape.head_dim));
        }
    }
    return writes;
}

std::vector<_Float16> output_tensor(std::span<const std::uint8_t> bytes) {
    // Only whole FP16 values are kept, so an odd trailing byte is dropped. memcpy reads the bytes
    // as _Float16 without reinterpreting the buffer's pointer.
    std::vector<_Float16> tensor(bytes.size() / sizeof(_Float16));
    std::memcpy(tensor.data(), bytes.data(), tensor.size() * sizeof(_Float16));
    return tensor;
}

// The failure of a shape whose outputs the criterion refuses: the refusal, then,
// when the device lets the runner read what it needs, where the output it names
// went wrong.
RunnerFailure refused(const AttentionPlan& plan, const AttentionInputs& inputs,
                      const Refusal& refusal, std::span<const std::uint8_t> gathered,
                      ipu_card::Card& card) {
    std::string line = describe(plan.shape) + ": " + refusal.line;
    // The refused output's head and block select that block's gathered rows: block_bytes long,
    // starting from its tensor offset in bytes.
    const auto at = plan.head_block(refusal.output);
    const auto rows = gathered.subspan(plan.tensor_offset(at.head, at.block) * sizeof(_Float16),
                                       plan.block_bytes(at.block));
    // The same writes as before the run, made into an image, so the trace can tell inputs written
    // wrong from ones received wrong.
    const ipu_runner::TileImage host_writes = ipu_runner::image_of(input_writes(plan, inputs));
    // When the trace finds where the data went wrong, its finding is appended; otherwise the line
    // holds only the refusal.
    if (const auto origin = ipu_runner::trace_gathered_data(
            card, query_block_flow(plan, inputs, at.head, at.block), rows,
            plan.output_place(refusal.output).address, &host_writes)) {
        line += "; " + *origin;
    }
    return RunnerFailure(ipu_runner::ExitStatus::failed, std::move(line));
}

// The SRAM that `plan` writes into on each logical tile, from address 0 up: each
// block's tile holds the keys, values, query rows and output rows. Its values are
// checked by the outputs.
std::vector<ipu_runner::TileClaim> sram_used(const AttentionPlan& plan) {
    // Indexed by logical tile over the whole chip; a zero marks a tile the plan leaves alone.
    std::vector<std::uint32_t> used(ipu_exchange::c600_tile_count, 0);
    for (std::uint32_t head = 0; head < plan.shape.head_count(); ++head) {
        for (std::uint32_t block = 0; block < plan.blocks_per_head(); ++block) {
            std::uint32_t& bytes = used[plan.tile(head, block)];
            // A block tile's data ends with its output rows. With sequence 128, head_dim 64 and
            // blocks of 32, keys and values take 16384 bytes each, so the output starts at 36864
            // and a full block ends at 40960.
            bytes = std::max(bytes, plan.output_address() + plan.block_bytes(block));
        }
    }
    std::vector<ipu_runner::TileClaim> claims;
    for (std::uint16_t tile = 0; tile < used.size(); ++tile) {
        if (used[tile] > 0) {
            // Each claim runs from address 0 to the tile's end; unused tiles get no claim.
            claims.push_back({tile, {0, used[tile]}});
        }
    }
    return claims;
}

// Runs one shape and returns its report line.
std::expected<std::string, RunnerFailure> check_shape(std::size_t index, ipu_card::Card& card) {
    const AttentionInputs inputs = encoder_inputs(index);
    const AttentionShape& shape = inputs.shape;
    const AttentionPlan plan = plan_attention(shape);
    // establish puts the background in place before any input is written, and verify checks it
    // only after the outputs have been judged.
    const ipu_runner::CheckedRun checked_run({}, sram_used(plan));
    if (auto established = checked_run.establish(card); !established) {
        return Failure(std::move(established.error()));
    }
    if (auto written = ipu_runner::write_tiles(card, input_writes(plan, inputs)); !written) {
        return Failure(std::move(written.error()));
    }
    // The fence sits between the host writes and the program run, so the program starts with its
    // inputs in place.
    card.fence();

    const auto output_buffer =
        card.create_host_buffer(static_cast<std::uint32_t>(shape.tensor_elements() * 2));
    // The buffer starts out as background rather than zeros, so any part that no host send reaches
    // still holds background when the outputs are compared.
    ipu_runner::fill_host_background(card.host_buffer(output_buffer));
    // The ProgramBuild is made from build_attention_program's result, refusal included, and
    // run_built_program runs it.
    const ipu_runner::ProgramBuild program = build_attention_program(plan, output_buffer);
    const auto cycles = ipu_runner::run_built_program(card, program, "attention exchange schedule",
                                                      "the attention program");
    if (!cycles) {
        return Failure(cycles.error());
    }

    const auto gathered = card.host_buffer(output_buffer);
    // key_block is passed so that the reference's error bound counts the same key blocks as the
    // kernel.
    const AttentionComparison comparison =
        compare_with_reference(inputs, plan.key_block, output_tensor(gathered));
    // Outputs are judged before the background is verified, so a wrong output is reported, with
    // its trace, even when the background was also disturbed.
    if (const auto refusal = judge_comparison(plan, comparison)) {
        return Failure(refused(plan, inputs, *refusal, gathered, card));
    }
    if (auto checked = checked_run.verify(card, *program); !checked) {
        RunnerFailure failure = std::move(checked.error());
        // A background failure gets the shape prefix too, like every other line.
        failure.line = describe(shape) + ": " + failure.line;
        return Failure(std::move(failure));
    }
    return describe(shape) + ": " + describe_comparison(comparison) + ", on " +
           std::to_string(plan.tile_count()) + " tiles, " +
           std::to_string(cycles->end_cycle - cycles->start_cycle) + " cycles";
}

}  // namespace

ipu_runner::RunnerOutcome run_attention(ipu_card::Card& card, const ShapeReport& report) {
    const auto shapes = encoder_shapes();
    for (std::size_t index = 0; index < shapes.size(); ++index) {
        // Shapes run in order on the same card. A failure ends the run after the lines of all
        // earlier shapes have been reported.
        const auto line = check_shape(index, card);
        if (!line) {
            return Failure(line.error());
        }
        report(*line);
    }
    return "FP16 FlashAttention of " + std::to_string(shapes.size()) +
           " encoder shapes matches the double-precision attention: " + describe_criterion();
}

ipu_runner::RunnerOutcome run_attention_f16_e2e(const ShapeReport& report) {
    return ipu_runner::on_card([&](ipu_card::Card& card) { return run_attention(card, report); });
}

}  // namespace ipu_attention
