#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "card_types.hpp"
#include "device_state.hpp"

namespace ipu_sim {

// The sends of one superstep whose tiles started their exchange before their compute
// phase ended (a skipped sync), with the bytes each reads instead: its source as it
// was before the compute phase. Indexed like the superstep's transfers and host sends;
// nullopt for a send that reads its memory as it should.
struct StaleSend {
    std::vector<std::optional<std::vector<std::uint8_t>>> transfers;
    std::vector<std::optional<std::vector<std::uint8_t>>> host_sends;
};

// Before the compute phase of `step`, when it has one: asks the sync site once for
// every tile that sends in `step` (in tile order), and keeps the sources of the tiles
// it fires on as they are now. nullopt when it fires on none.
std::optional<StaleSend> capture_skipped_sync(DeviceState& state, const Superstep& step);

// Moves the data of the exchange phase of `step` as the fabric does under its
// compiled slots (see run_fabric): each transfer reads its sender's memory at its
// start cycle, each copy lands when its last byte arrives, and streams that share a
// port in one cycle corrupt each other. Host sends read their tile's memory as it is
// when the phase starts. Applies the exchange-sender, exchange-receiver, multicast,
// exchange-timing and host-buffer sites, and the sources `stale` holds.
void move_exchange_data(DeviceState& state, const Superstep& step,
                        const std::optional<StaleSend>& stale);

// What one tile does in an exchange phase: busy from the phase start until `end`
// (cycles from the phase start; 0 for a tile that takes no part).
struct ExchangeActivity {
    std::uint64_t end = 0;
    std::uint64_t bytes_sent = 0;
    std::uint64_t bytes_received = 0;
};

// Each tile's activity in the exchange phase of `step` (indexed by physical tile):
// its sends and receives at their compiled slots, then its host sends one after
// another, each host_send_latency_cycles plus its length's send cycles.
std::vector<ExchangeActivity> exchange_activity(const Superstep& step);

}  // namespace ipu_sim
