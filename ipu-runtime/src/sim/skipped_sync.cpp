/*
 * Makes chosen sending tiles use their memory from before compute for the superstep's sends.
 * before_compute asks the trigger about each sending tile and snapshots the source bytes of those
 * tiles' sends. read and read_for_host are called with each send's index, swap those snapshots
 * into the bytes sent, and report when that changed them.
 */
#include "skipped_sync.hpp"

#include <algorithm>
#include <bitset>

#include "ipu_exchange/topology.hpp"

namespace ipu_sim {
namespace {

using ipu_exchange::c600_tile_count;

// The tiles that send in `step`, to other tiles or to the host.
std::bitset<c600_tile_count> senders_of(const Superstep& step) {
    std::bitset<c600_tile_count> senders;
    for (const ipu_exchange::TimedTransfer& timed : step.exchange.transfers()) {
        senders.set(timed.transfer.sender);
    }
    for (const HostSend& send : step.host_sends) {
        senders.set(send.tile);
    }
    return senders;
}

}  // namespace

void SkippedSync::before_compute(const Superstep& step) {
    // Cleared every superstep, so snapshots never reach a later superstep's sends.
    transfers_.clear();
    host_sends_.clear();
    // A superstep without compute asks the trigger nothing.
    if (step.compute.empty()) {
        return;
    }
    const std::bitset<c600_tile_count> senders = senders_of(step);
    std::bitset<c600_tile_count> skipped;
    for (std::uint16_t tile = 0; tile < c600_tile_count; ++tile) {
        // Only senders consult the trigger, once each and in tile order.
        if (senders.test(tile) && faults_.fires(FaultSite::Sync, tile)) {
            skipped.set(tile);
        }
    }
    if (skipped.none()) {
        return;
    }
    const auto read_now = [&](std::uint16_t tile, std::uint32_t address, std::uint32_t length) {
        std::optional<std::vector<std::uint8_t>> bytes;
        if (skipped.test(tile)) {
            bytes.emplace(length);
            tiles_[tile].read(address, *bytes);
        }
        // Empty for sends of tiles that did not skip, so the vectors stay parallel to the
        // transfers and host sends.
        return bytes;
    };
    for (const ipu_exchange::TimedTransfer& timed : step.exchange.transfers()) {
        const auto& transfer = timed.transfer;
        transfers_.push_back(read_now(transfer.sender, transfer.source_address, transfer.length));
    }
    for (const HostSend& send : step.host_sends) {
        host_sends_.push_back(read_now(send.tile, send.address, send.length));
    }
}

void SkippedSync::read_for_host(std::size_t index, const HostSend& send,
                                std::span<std::uint8_t> bytes) {
    if (send_stale(host_sends_, index, bytes)) {
        faults_.changed(tile_address_text(send.tile, send.address) +
                        " sent to the host its bytes from before its compute phase");
    }
}

void SkippedSync::read(std::size_t index, const ipu_exchange::ExchangeTransfer& transfer,
                       std::span<std::uint8_t> bytes) {
    if (send_stale(transfers_, index, bytes)) {
        faults_.changed(tile_address_text(transfer.sender, transfer.source_address) +
                        " sent its bytes from before its compute phase");
    }
}

bool SkippedSync::send_stale(const StaleSources& stale, std::size_t index,
                             std::span<std::uint8_t> bytes) {
    // The range check covers the empty vectors left when no tile skipped.
    if (index >= stale.size() || !stale[index]) {
        return false;
    }
    const std::vector<std::uint8_t>& before = *stale[index];
    // Compared before the copy, so a snapshot equal to the current bytes is no activation.
    const bool differs = !std::equal(before.begin(), before.end(), bytes.begin());
    std::copy(before.begin(), before.end(), bytes.begin());
    return differs;
}

}  // namespace ipu_sim
