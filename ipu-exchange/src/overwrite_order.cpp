/*
 * Derives a phase's overwrite orders and the sequence in which its transfers are placed.
 * overwrite_orders sorts each transfer's source range by tile and start, then for every receiver
 * range binary-searches that tile's sources and walks back over those it overlaps. placement_order
 * is a topological sort over the orders that takes the lowest ready index first and falls back to
 * list order when every remaining transfer still waits on an unplaced reader. For three transfers
 * where tile 0 copies to 1, 1 to 2 and 2 to 3, each landing on the range the next one sends, the
 * orders are (reader 1, writer 0) and (reader 2, writer 1), and the sequence is 2, 1, 0.
 */
#include "overwrite_order.hpp"

#include <algorithm>
#include <functional>
#include <queue>
#include <tuple>

namespace ipu_exchange {
namespace {

// The bytes [begin, end) that transfer `transfer` reads on, or writes to, `tile`.
struct TileRange {
    std::uint16_t tile;
    std::uint64_t begin;
    std::uint64_t end;
    std::size_t transfer;
};

// The transfer index breaks ties, so no two keys are equal and the sorted order does not depend on
// std::sort being unstable.
bool before(const TileRange& left, const TileRange& right) {
    return std::tie(left.tile, left.begin, left.transfer) <
           std::tie(right.tile, right.begin, right.transfer);
}

}  // namespace

std::vector<OverwriteOrder> overwrite_orders(std::span<const ExchangeTransfer> transfers) {
    std::vector<TileRange> sources;
    sources.reserve(transfers.size());
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        const ExchangeTransfer& transfer = transfers[i];
        sources.push_back({transfer.sender, transfer.source_address,
                           std::uint64_t{transfer.source_address} + transfer.length, i});
    }
    std::sort(sources.begin(), sources.end(), before);
    // reach[k]: the largest end among the sources of the same tile up to k, so that a
    // backward walk stops as soon as nothing further back can overlap.
    std::vector<std::uint64_t> reach(sources.size());
    for (std::size_t k = 0; k < sources.size(); ++k) {
        const bool same_tile = k > 0 && sources[k - 1].tile == sources[k].tile;
        reach[k] = same_tile ? std::max(reach[k - 1], sources[k].end) : sources[k].end;
    }

    std::vector<OverwriteOrder> orders;
    for (std::size_t writer = 0; writer < transfers.size(); ++writer) {
        const ExchangeTransfer& transfer = transfers[writer];
        for (const ExchangeReceiver& receiver : transfer.receivers) {
            const std::uint64_t begin = receiver.address;
            const std::uint64_t end = begin + transfer.length;
            // With begin set to the written range's end, lower_bound stops at the first source on
            // this tile starting at or after that end; every source before it on the tile starts
            // earlier.
            const TileRange key{receiver.tile, end, 0, 0};
            auto k = static_cast<std::size_t>(
                std::lower_bound(sources.begin(), sources.end(), key, before) - sources.begin());
            // Walking backward visits sources in falling start order; reach bounds every end
            // further back, so once it is at most begin nothing earlier can overlap.
            while (k > 0 && sources[k - 1].tile == receiver.tile && reach[k - 1] > begin) {
                --k;
                const TileRange& source = sources[k];
                // This source ends before the written range starts, but an earlier source with a
                // longer range may still reach past begin, so the walk goes on.
                if (source.end <= begin) {
                    continue;
                }
                // The writer's first byte arrives at start(writer) + latency, which must not
                // precede start(reader) + send(reader). Example: a 256-byte send (64 cycles)
                // overlapped by a copy from a sender 13 cycles away gives min_gap 51.
                const std::int64_t gap =
                    std::int64_t{exchange_send_cycles(transfers[source.transfer].length)} -
                    std::int64_t{exchange_latency_cycles(transfer.sender, receiver.tile)};
                // Each (reader, writer) pair appears at most once, since a checked writer names
                // each tile once and each reader has a single source range.
                orders.push_back({source.transfer, writer, gap});
            }
        }
    }
    // Sorting by reader then writer gives one fixed order however the walk found them.
    std::sort(orders.begin(), orders.end(), [](const OverwriteOrder& a, const OverwriteOrder& b) {
        return std::tie(a.reader, a.writer) < std::tie(b.reader, b.writer);
    });
    return orders;
}

std::vector<std::size_t> placement_order(std::size_t transfer_count,
                                         std::span<const OverwriteOrder> orders) {
    // waiting[w] counts the readers w must still follow; writers[r] lists the transfers waiting on
    // r.
    std::vector<std::size_t> waiting(transfer_count, 0);
    std::vector<std::vector<std::size_t>> writers(transfer_count);
    for (const OverwriteOrder& order : orders) {
        ++waiting[order.writer];
        writers[order.reader].push_back(order.writer);
    }
    // A min-heap on index, so among ready transfers the earliest in the list goes first, which
    // gives plain list order when there are no orders.
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    for (std::size_t i = 0; i < transfer_count; ++i) {
        if (waiting[i] == 0) {
            ready.push(i);
        }
    }
    std::vector<bool> placed(transfer_count, false);
    std::vector<std::size_t> sequence;
    sequence.reserve(transfer_count);
    std::size_t next_unplaced = 0;
    while (sequence.size() < transfer_count) {
        std::size_t next;
        if (!ready.empty()) {
            next = ready.top();
            ready.pop();
            if (placed[next]) {
                continue;
            }
        } else {
            // Only transfers on cycles are left: take the first of them in list order.
            while (placed[next_unplaced]) {
                ++next_unplaced;
            }
            // next_unplaced only moves forward, since every index below it is already placed and
            // stays placed.
            next = next_unplaced;
        }
        placed[next] = true;
        sequence.push_back(next);
        for (const std::size_t writer : writers[next]) {
            // A writer placed by the fallback is not queued again when its last reader is placed.
            if (--waiting[writer] == 0 && !placed[writer]) {
                ready.push(writer);
            }
        }
    }
    return sequence;
}

}  // namespace ipu_exchange
