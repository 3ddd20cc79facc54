#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ipu_exchange/exchange_schedule.hpp"

namespace ipu_exchange {

// One ordering constraint of a phase: transfer `writer` lands bytes on a tile inside
// the range that transfer `reader` sends from that tile, so its first byte may arrive
// there only once the reader's port has finished reading:
//   start(writer) >= start(reader) + min_gap.
struct OverwriteOrder {
    std::size_t reader;
    std::size_t writer;
    std::int64_t min_gap;
};

// Every such constraint among `transfers` (already checked one by one), grouped by
// reader in list order. Empty when no tile receives into a range it sends from.
std::vector<OverwriteOrder> overwrite_orders(std::span<const ExchangeTransfer> transfers);

// The order in which to place the transfers: list order, except that a reader comes
// before the writers that must wait for it whenever the constraints allow (transfers
// on a cycle of constraints keep list order among themselves).
std::vector<std::size_t> placement_order(std::size_t transfer_count,
                                         std::span<const OverwriteOrder> orders);

}  // namespace ipu_exchange
