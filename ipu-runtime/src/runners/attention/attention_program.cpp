/*
 * Builds the two-superstep device program of one plan. First comes an exchange that copies each
 * head's keys and values from its home tile to its other block tiles. Then a compute step runs, in
 * which every block tile runs the FlashAttention codelet on its query rows and sends its output
 * rows to the host buffer. The plan's logical tiles are turned into physical numbers here. The
 * exchange must come first, because every non-home tile reads keys and values that it only
 * receives there.
 */
#include "attention_program.hpp"

#include <string>
#include <vector>

#include "flash_attention.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_try/try.hpp"

namespace ipu_attention {
namespace {

using ipu_card::ByteRange;
using ipu_exchange::ExchangeReceiver;
using ipu_exchange::ExchangeTransfer;

std::expected<ipu_card::Superstep, ipu_exchange::ExchangeError> share_keys_and_values(
    const AttentionPlan& plan) {
    const auto physical = [&](std::uint32_t head, std::uint32_t block) {
        return ipu_runner::physical_tile(plan.tile(head, block));
    };
    std::vector<ExchangeTransfer> transfers;
    // With one block per head there is nothing to share: no head is visited and the schedule is
    // compiled from no transfers.
    for (std::uint32_t head = 0; head < plan.shape.head_count() && plan.blocks_per_head() > 1;
         ++head) {
        for (const std::uint32_t address : {plan.key_address(), plan.value_address()}) {
            // Receivers take the data at the sender's own address, since every tile lays out its
            // SRAM the same way. Each head gets one transfer for its keys and one for its values.
            ExchangeTransfer transfer{physical(head, 0), address, plan.head_bytes(), {}};
            for (std::uint32_t block = 1; block < plan.blocks_per_head(); ++block) {
                transfer.receivers.push_back(ExchangeReceiver{physical(head, block), address});
            }
            transfers.push_back(std::move(transfer));
        }
    }
    // Compiling can refuse the transfers, and IPU_TRY then passes the ExchangeError up instead of
    // building the superstep.
    auto schedule = ipu_exchange::ExchangeSchedule::compile(std::move(transfers));
    IPU_TRY(schedule);
    return ipu_card::Superstep{"share keys and values", {}, std::move(*schedule), {}};
}

ipu_card::Codelet attention_codelet(const AttentionPlan& plan, std::uint32_t block,
                                    std::uint16_t physical_tile) {
    // For example, a full block of 32 rows over 128 keys with d 64 declares work of 2 × 32 × 128 ×
    // 64 = 524288.
    const std::uint32_t rows = plan.rows(block);
    const std::uint32_t d = plan.shape.head_dim;
    const std::uint32_t keys = plan.shape.sequence;
    // The declared ranges are what the body reads and writes. Query and output ranges use
    // block_bytes, so a head's shorter last block covers only its real rows.
    return ipu_card::Codelet{
        .kernel = std::string(flash_attention_kernel),
        .tile = physical_tile,
        .inputs = {ByteRange{plan.key_address(), plan.head_bytes()},
                   ByteRange{plan.value_address(), plan.head_bytes()},
                   ByteRange{plan.query_address(), plan.block_bytes(block)}},
        .outputs = {ByteRange{plan.output_address(), plan.block_bytes(block)}},
        .cost_class = ipu_card::CostClass::F16MultiplyAccumulate,
        // Q . K^T and P . V: two multiply-accumulates per query, key and feature.
        .work = 2 * std::uint64_t{rows} * keys * d,
        .body =
            [plan, rows, d, keys](ipu_card::TileView& view) {
                // The body captures the plan by value, so it does not depend on the caller's plan
                // outliving the program. It reads every key and value of the head but only this
                // block's query rows.
                const auto key = view.read<_Float16>(plan.key_address(), std::size_t{keys} * d);
                const auto value = view.read<_Float16>(plan.value_address(), std::size_t{keys} * d);
                const auto query = view.read<_Float16>(plan.query_address(), std::size_t{rows} * d);
                // The output has the same rows × d size as the queries, and flash_attention fills
                // it, visiting key_block keys at a time.
                std::vector<_Float16> output(query.size());
                flash_attention(query, key, value, d, plan.key_block, output);
                view.write<_Float16>(plan.output_address(), output);
            },
    };
}

ipu_card::Superstep attend(const AttentionPlan& plan, ipu_card::HostBufferId output) {
    ipu_card::Superstep step{"flash attention", {}, {}, {}};
    // Each (head, block) pair gets one codelet and one host send, both on the same physical tile.
    for (std::uint32_t head = 0; head < plan.shape.head_count(); ++head) {
        for (std::uint32_t block = 0; block < plan.blocks_per_head(); ++block) {
            const std::uint16_t tile = ipu_runner::physical_tile(plan.tile(head, block));
            step.compute.push_back(attention_codelet(plan, block, tile));
            // The block's output rows land at its element offset in the output tensor, doubled for
            // bytes, so the host buffer ends up laid out as the tensor.
            step.host_sends.push_back(ipu_card::HostSend{
                tile, plan.output_address(), plan.block_bytes(block), output,
                static_cast<std::uint32_t>(plan.tensor_offset(head, block) * 2)});
        }
    }
    return step;
}

}  // namespace

std::expected<ipu_card::Program, ipu_exchange::ExchangeError> build_attention_program(
    const AttentionPlan& plan, ipu_card::HostBufferId output) {
    auto share = share_keys_and_values(plan);
    IPU_TRY(share);
    ipu_card::Program program;
    program.supersteps.push_back(std::move(*share));
    program.supersteps.push_back(attend(plan, output));
    return program;
}

}  // namespace ipu_attention
