/*
 * Turns a superstep's timing into ledger steps for every tile: idle and sync after compute, then
 * exchange and idle after the exchange phase. exchange_activity derives each tile's busy end and
 * byte counts from the compiled transfer slots and the host sends. record_exchange uses the
 * largest end as the phase's length and returns the cycle where it ends.
 */
#include "superstep_cycles.hpp"

#include <algorithm>
#include <string>

#include "ipu_exchange/topology.hpp"

namespace ipu_sim {
namespace {

using ipu_exchange::c600_tile_count;

// What one tile does in an exchange phase: busy from the phase start until `end`
// (cycles from the phase start; 0 for a tile that takes no part).
struct ExchangeActivity {
    std::uint64_t end = 0;
    std::uint64_t bytes_sent = 0;
    std::uint64_t bytes_received = 0;
};

// Each tile's activity in the exchange phase of `step` (indexed by physical tile).
std::vector<ExchangeActivity> exchange_activity(const Superstep& step) {
    std::vector<ExchangeActivity> activity(c600_tile_count);
    for (const ipu_exchange::TimedTransfer& timed : step.exchange.transfers()) {
        const auto& transfer = timed.transfer;
        ExchangeActivity& sender = activity[transfer.sender];
        // A sender is busy until its latest send ends.
        sender.end = std::max<std::uint64_t>(sender.end, timed.start_cycle + timed.send_cycles);
        sender.bytes_sent += transfer.length;
        for (const ipu_exchange::ExchangeReceiver& receiver : transfer.receivers) {
            ExchangeActivity& tile = activity[receiver.tile];
            // A receiver is busy until the data arrives: slot start plus the route's latency plus
            // the send time.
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
        // Host sends follow the tile's exchange one after another: a tile ending at 40 with sends
        // taking 10 and 6 send cycles ends at 40 + 2 × host_send_latency_cycles + 16.
        tile.end += host_send_latency_cycles + ipu_exchange::exchange_send_cycles(send.length);
        tile.bytes_sent += send.length;
    }
    return activity;
}

}  // namespace

void record_sync(CycleLedger& ledger, const Superstep& step, std::uint32_t phase,
                 std::uint64_t start, const std::vector<std::uint64_t>& compute) {
    const std::uint64_t slowest = *std::max_element(compute.begin(), compute.end());
    const std::uint64_t sync_start = start + slowest;
    for (std::uint16_t tile = 0; tile < c600_tile_count; ++tile) {
        // With compute {30, 50} from cycle 100, tile 0 idles from 130 to 150, tile 1 records an
        // empty idle, and both sync from 150.
        ledger.record(tile, StepKind::Idle, start + compute[tile], sync_start, step.operation,
                      "idle", phase, {{"waiting for", "sync"}});
        ledger.record(tile, StepKind::Synchronization, sync_start, sync_start + chip_sync_cycles,
                      step.operation, "sync", phase);
    }
}

std::uint64_t record_exchange(CycleLedger& ledger, const Superstep& step, std::uint32_t phase,
                              std::uint64_t start) {
    const std::vector<ExchangeActivity> activity = exchange_activity(step);
    std::uint64_t span = 0;
    // The phase lasts as long as its busiest tile.
    for (const ExchangeActivity& tile : activity) {
        span = std::max(span, tile.end);
    }
    for (std::uint16_t tile = 0; tile < c600_tile_count; ++tile) {
        const ExchangeActivity& own = activity[tile];
        // A tile that takes no part records an empty exchange and idles for the whole span.
        ledger.record(tile, StepKind::Exchange, start, start + own.end, step.operation, "exchange",
                      phase,
                      {{"bytes sent", std::to_string(own.bytes_sent)},
                       {"bytes received", std::to_string(own.bytes_received)}});
        ledger.record(tile, StepKind::Idle, start + own.end, start + span, step.operation, "idle",
                      phase, {{"waiting for", "exchange"}});
    }
    return start + span;
}

}  // namespace ipu_sim
