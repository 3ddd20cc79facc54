/*
 * Precomputes what a GEMM plan's recorded steps mean and serves it as profile metadata. The
 * constructor maps each product tile's physical number to its block indices. For each superstep of
 * the program, it also records which tiles each tile exchanged with and whether it sent to the
 * host. operator() looks a compute step up by its tile, and an exchange step by its phase, used as
 * the superstep index, and then by its tile.
 */
#include "gemm_annotations.hpp"

#include <algorithm>

#include "gemm_program.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_text/tile_list.hpp"

namespace ipu_gemm {

GemmAnnotations::GemmAnnotations(const GemmPlan& plan, const ipu_card::Program& program) {
    for (std::uint32_t i = 0; i < plan.grid; ++i) {
        for (std::uint32_t j = 0; j < plan.grid; ++j) {
            for (std::uint32_t k = 0; k < plan.grid; ++k) {
                // Every (i, j, k) of the grid's cube is entered; if two products shared a physical
                // tile, the last one would stay.
                products_[ipu_runner::physical_tile(plan.product_tile(i, j, k))] = {i, j, k};
            }
        }
    }
    for (const ipu_card::Superstep& superstep : program.supersteps) {
        // One map per superstep, in program order, so a step of phase n reads peers_by_phase_[n].
        auto& peers = peers_by_phase_.emplace_back();
        for (const auto& timed : superstep.exchange.transfers()) {
            for (const auto& receiver : timed.transfer.receivers) {
                // Links are recorded both ways: a sender lists each receiver, and each receiver
                // lists the sender.
                peers[timed.transfer.sender].tiles.push_back(receiver.tile);
                peers[receiver.tile].tiles.push_back(timed.transfer.sender);
            }
        }
        for (const ipu_card::HostSend& send : superstep.host_sends) {
            // A tile that sends to the host is flagged rather than given a tile entry.
            peers[send.tile].host = true;
        }
        // Sorted and deduplicated, so a tile that exchanged twice with one peer lists that peer
        // once, in ascending order.
        for (auto& [tile, tile_peers] : peers) {
            std::ranges::sort(tile_peers.tiles);
            const auto repeated = std::ranges::unique(tile_peers.tiles);
            tile_peers.tiles.erase(repeated.begin(), repeated.end());
        }
    }
}

std::vector<ipu_package::ProfileMetadata> GemmAnnotations::operator()(
    std::uint16_t physical_tile, const ipu_card::StepRecord& step) const {
    if (step.kind == ipu_card::StepKind::Compute) {
        const auto product = products_.find(physical_tile);
        if (product == products_.end()) {
            return {};
        }
        const auto [i, j, k] = product->second;
        // A compute step running partial_sum_kernel is labelled with its output block. Any other
        // compute step is labelled with its operand pair; (i, j, k) = (1, 0, 2), for example,
        // gives A(1,2) x B(2,0).
        const bool sum = step.kernel == partial_sum_kernel;
        return {{"block", sum ? block_label('C', {i, j})
                              : block_label('A', {i, k}) + " x " + block_label('B', {k, j})}};
    }
    // Idle and synchronization steps, and phases past the program's last superstep, get nothing.
    if (step.kind != ipu_card::StepKind::Exchange || step.phase >= peers_by_phase_.size()) {
        return {};
    }
    const auto& phase = peers_by_phase_[step.phase];
    const auto peers = phase.find(physical_tile);
    if (peers == phase.end()) {
        return {};
    }
    std::string text = ipu_text::tile_list(peers->second.tiles);
    if (peers->second.host) {
        // "host" comes after the tile numbers, or stands alone when the tile exchanged with no
        // other tile.
        text += text.empty() ? "host" : ",host";
    }
    return {{"peer tiles", text}};
}

}  // namespace ipu_gemm
