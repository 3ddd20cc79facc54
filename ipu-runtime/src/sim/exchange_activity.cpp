/*
 * Works out each tile's busy end and its sent and received byte counts for one exchange phase,
 * from the transfers' compiled slots and then the host sends.
 */
#include "exchange_activity.hpp"

#include <algorithm>

#include "ipu_exchange/topology.hpp"

namespace ipu_sim {

std::vector<ExchangeActivity> exchange_activity(const Superstep& step) {
    std::vector<ExchangeActivity> activity(ipu_exchange::c600_tile_count);
    for (const ipu_exchange::TimedTransfer& timed : step.exchange.transfers()) {
        const auto& transfer = timed.transfer;
        ExchangeActivity& sender = activity[transfer.sender];
        // A sender stays busy until its latest send has finished streaming.
        sender.end = std::max<std::uint64_t>(sender.end, timed.start_cycle + timed.send_cycles);
        sender.bytes_sent += transfer.length;
        for (const ipu_exchange::ExchangeReceiver& receiver : transfer.receivers) {
            ExchangeActivity& tile = activity[receiver.tile];
            // A copy arrives after the start cycle, the route latency and the send length; for
            // example, start 10, latency 5 and 4 send cycles give cycle 19.
            const std::uint64_t arrived =
                std::uint64_t{timed.start_cycle} +
                ipu_exchange::exchange_latency_cycles(transfer.sender, receiver.tile) +
                timed.send_cycles;
            tile.end = std::max(tile.end, arrived);
            tile.bytes_received += transfer.length;
        }
    }
    for (const HostSend& send : step.host_sends) {
        ExchangeActivity& tile = activity[send.tile];
        // Host sends extend `end`, so they queue after the tile's exchange work and after each
        // other; a tile with no transfers starts them from 0.
        tile.end += host_send_latency_cycles + ipu_exchange::exchange_send_cycles(send.length);
        tile.bytes_sent += send.length;
    }
    return activity;
}

}  // namespace ipu_sim
