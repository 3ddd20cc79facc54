#pragma once

#include <cstdint>
#include <vector>

#include "card_types.hpp"

namespace ipu_sim {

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
