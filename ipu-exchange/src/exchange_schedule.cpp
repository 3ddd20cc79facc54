/*
 * Compiles one exchange phase in three stages: each transfer is checked on its own in list order,
 * then all receiver ranges of the phase are checked for overlap, and finally overwrite_orders and
 * assign_starts give every transfer a start cycle. assign_starts repeats greedy passes of
 * SlotAssigner, which tracks when each tile's send and receive port is next free, and raises a
 * writer's lower bound whenever a cycle of overwrite orders left it too early. Cycle sums are
 * formed in 64 bits, so a phase of 2^32 cycles or more is caught when each end is computed instead
 * of wrapping. with_start_cycle copies a finished schedule and moves one slot without any of these
 * checks.
 */
#include "ipu_exchange/exchange_schedule.hpp"

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <limits>
#include <optional>

#include "ipu_exchange/c600_sram.hpp"
#include "ipu_exchange/disjoint_ranges.hpp"
#include "ipu_exchange/topology.hpp"
#include "ipu_try/try.hpp"
#include "overwrite_order.hpp"

namespace ipu_exchange {
namespace {

// The exact texts of the Schedule errors; the tests compare them character for character.
constexpr std::string_view overlapping_writes = "overlapping receiver writes in one phase";
constexpr std::string_view phase_too_long = "exchange phase exceeds the cycle counter";
constexpr std::string_view unorderable_overwrite =
    "no slot order lets every send read its bytes before they are overwritten";

// The checks of one transfer on its own, in the documented order.
std::expected<void, ExchangeError> check_transfer(const ExchangeTransfer& transfer) {
    // Every tile is checked before the length or any range, so a transfer with both a bad tile and
    // a bad length reports Tile.
    if (auto ok = check_c600_tile(transfer.sender); !ok) {
        return ok;
    }
    for (const ExchangeReceiver& receiver : transfer.receivers) {
        if (auto ok = check_c600_tile(receiver.tile); !ok) {
            return ok;
        }
    }
    // Refusing 0 here means exchange_send_cycles never yields 0 for a placed transfer, so every
    // port booking lasts at least one cycle.
    if (transfer.length == 0 || transfer.length > c600_tile_sram_bytes) {
        return std::unexpected(ExchangeError::Count{transfer.length});
    }
    if (auto ok = check_c600_sram_range(transfer.source_address, transfer.length); !ok) {
        return ok;
    }
    for (const ExchangeReceiver& receiver : transfer.receivers) {
        if (auto ok = check_c600_sram_range(receiver.address, transfer.length); !ok) {
            return ok;
        }
    }
    // Empty receivers are reported only after the range checks, whose loops do nothing on an empty
    // list; a transfer with zero length and no receivers therefore reports Count.
    if (transfer.receivers.empty()) {
        return std::unexpected(ExchangeError::ReceiverSet{});
    }
    // The self-receiving check runs before the duplicate scan, so a list that both names the
    // sender and repeats a tile reports ReceiverSet.
    for (const ExchangeReceiver& receiver : transfer.receivers) {
        if (receiver.tile == transfer.sender) {
            return std::unexpected(ExchangeError::ReceiverSet{});
        }
    }
    // Indexing the bitset by tile number relies on every receiver tile having passed
    // check_c600_tile above.
    std::bitset<c600_tile_count> seen;
    for (const ExchangeReceiver& receiver : transfer.receivers) {
        if (seen.test(receiver.tile)) {
            return std::unexpected(ExchangeError::DuplicateTile{});
        }
        seen.set(receiver.tile);
    }
    return {};
}

// Collects every receiver's written range with a 64-bit end, so address plus length cannot wrap,
// and passes the whole phase to check_disjoint with the overlap message.
std::expected<void, ExchangeError> check_receiver_overlaps(
    std::span<const ExchangeTransfer> transfers) {
    std::vector<MemoryRange> ranges;
    for (const ExchangeTransfer& transfer : transfers) {
        for (const ExchangeReceiver& receiver : transfer.receivers) {
            ranges.push_back({receiver.tile, receiver.address,
                              std::uint64_t{receiver.address} + transfer.length});
        }
    }
    return check_disjoint(std::move(ranges), overlapping_writes);
}

// Cycles from the start of a transfer until its farthest receiver holds its copy.
std::uint64_t slot_length(const ExchangeTransfer& transfer, std::uint64_t send) {
    // Starting from send keeps the result at least one send time; with receivers it is the largest
    // latency plus send, so a 64-byte multicast (16 cycles) ends 16 cycles after its first byte
    // reaches the farthest receiver.
    std::uint64_t length = send;
    for (const ExchangeReceiver& receiver : transfer.receivers) {
        length = std::max(length, exchange_latency_cycles(transfer.sender, receiver.tile) + send);
    }
    return length;
}

// Greedy slot assignment over per-tile send and receive ports, one transfer after
// another: each starts at the earliest cycle at or after `earliest` at which its
// ports are free.
class SlotAssigner {
  public:
    // One free cycle per physical tile, indexed by tile number, all 0 at the start of the phase.
    SlotAssigner() : send_free_(c600_tile_count, 0), receive_free_(c600_tile_count, 0) {}

    // Returns the chosen start and books the ports. Raising start for one receiver never undoes an
    // earlier receiver's fit because start only grows, so one pass over the receivers is enough.
    std::uint64_t place(const ExchangeTransfer& transfer, std::uint64_t earliest) {
        const std::uint64_t send = exchange_send_cycles(transfer.length);
        std::uint64_t start = std::max(earliest, send_free_[transfer.sender]);
        for (const ExchangeReceiver& receiver : transfer.receivers) {
            const std::uint64_t latency = exchange_latency_cycles(transfer.sender, receiver.tile);
            // A receive port is free once its previous copy has fully landed; if that is later
            // than this copy's first byte, start moves so the first byte lands exactly then.
            // Example: a 40-byte copy from 0 to 64 (10 cycles, latency 13) leaves tile 64 busy
            // until 23, so a later copy to 64 from a sender 15 cycles away starts at 8.
            if (receive_free_[receiver.tile] > start + latency) {
                start = receive_free_[receiver.tile] - latency;
            }
        }
        for (const ExchangeReceiver& receiver : transfer.receivers) {
            // Plain assignment is enough: start was pushed past the old free cycle above, so the
            // new value is always larger.
            receive_free_[receiver.tile] =
                start + exchange_latency_cycles(transfer.sender, receiver.tile) + send;
        }
        send_free_[transfer.sender] = start + send;
        return start;
    }

  private:
    std::vector<std::uint64_t> send_free_;
    std::vector<std::uint64_t> receive_free_;
};

// Start cycles for every transfer that respect the ports and every overwrite order,
// or nothing when none were found. Transfers are placed in `sequence`, each no
// earlier than the orders from the readers already placed allow; an order that a
// cycle of orders left unmet raises its writer's lower bound for the next round, and
// the rounds stop when every order holds. Lower bounds only grow, so every round
// starts each transfer at least as late as the one before; a cycle that asks for more
// cycles than its latencies give never settles and is refused.
std::optional<std::vector<std::uint64_t>> assign_starts(std::span<const ExchangeTransfer> transfers,
                                                        std::span<const OverwriteOrder> orders) {
    // Readers come before the writers waiting on them where the orders allow, so such an order is
    // met within the same round.
    const std::vector<std::size_t> sequence = placement_order(transfers.size(), orders);
    // Indexed by writer: for each transfer, the orders naming the readers it must wait for.
    std::vector<std::vector<const OverwriteOrder*>> readers_of(transfers.size());
    for (const OverwriteOrder& order : orders) {
        readers_of[order.writer].push_back(&order);
    }
    // bound carries over between rounds; start and placed are refilled in each round, and each
    // round uses a fresh SlotAssigner so every port starts free again.
    std::vector<std::uint64_t> bound(transfers.size(), 0);
    std::vector<std::uint64_t> start(transfers.size(), 0);
    std::vector<bool> placed(transfers.size());
    // At most orders.size() + 1 rounds are tried. Example: a 400-byte swap between tiles 0 and 2
    // (latency 14) has two orders with gap 100 - 14 = 86; round 0 gives starts 0 and 86, the unmet
    // order lifts transfer 0's bound to 172, round 1 gives 172 and 258, and the chase goes on, so
    // all three rounds fail.
    for (std::size_t round = 0; round <= orders.size(); ++round) {
        SlotAssigner slots;
        std::fill(placed.begin(), placed.end(), false);
        for (const std::size_t i : sequence) {
            std::uint64_t earliest = bound[i];
            for (const OverwriteOrder* order : readers_of[i]) {
                // Only readers already placed in this round count; a reader later in the sequence
                // is checked after the pass instead.
                if (placed[order->reader]) {
                    // min_gap is negative when the latency exceeds the reader's send time, so the
                    // sum is signed; a negative need leaves earliest unchanged.
                    const std::int64_t need =
                        static_cast<std::int64_t>(start[order->reader]) + order->min_gap;
                    earliest = std::max<std::int64_t>(static_cast<std::int64_t>(earliest), need);
                }
            }
            start[i] = slots.place(transfers[i], earliest);
            placed[i] = true;
        }
        bool settled = true;
        for (const OverwriteOrder& order : orders) {
            const std::int64_t need =
                static_cast<std::int64_t>(start[order.reader]) + order.min_gap;
            // An order can be unmet here only when its reader came after its writer in sequence,
            // because otherwise the writer was placed no earlier than need.
            if (static_cast<std::int64_t>(start[order.writer]) < need) {
                // need exceeds start[writer], which is not negative, so need is positive and the
                // cast keeps its value.
                bound[order.writer] =
                    std::max(bound[order.writer], static_cast<std::uint64_t>(need));
                settled = false;
            }
        }
        if (settled) {
            return start;
        }
    }
    return std::nullopt;
}

}  // namespace

std::uint32_t exchange_latency_cycles(std::uint16_t sender, std::uint16_t receiver) {
    // Symmetric in its two tiles because both distances are absolute; tiles 0 and 64 are one row
    // apart at the same position, giving 13.
    const int rows = std::abs(c600_row(sender) - c600_row(receiver));
    const int columns = std::abs(c600_row_position(sender) - c600_row_position(receiver));
    return exchange_base_latency_cycles + static_cast<std::uint32_t>(rows + columns);
}

std::uint32_t exchange_send_cycles(std::uint32_t length) {
    // Quotient plus one for any remainder, a rounding up that never forms a sum that could wrap; 9
    // bytes give 2 + 1 = 3 cycles.
    return length / exchange_bytes_per_cycle + (length % exchange_bytes_per_cycle != 0 ? 1 : 0);
}

std::expected<ExchangeSchedule, ExchangeError> ExchangeSchedule::compile(
    std::vector<ExchangeTransfer> transfers) {
    // The first transfer that fails ends compile with its error before any whole-phase check runs,
    // so a per-transfer error outranks an overlap or scheduling error.
    for (const ExchangeTransfer& transfer : transfers) {
        IPU_TRY(check_transfer(transfer));
    }
    IPU_TRY(check_receiver_overlaps(transfers));
    // Orders are derived only after the overlap check, from transfers that have all passed
    // check_transfer.
    const std::vector<OverwriteOrder> orders = overwrite_orders(transfers);
    const auto starts = assign_starts(transfers, orders);
    if (!starts) {
        return std::unexpected(ExchangeError::Schedule{unorderable_overwrite});
    }
    ExchangeSchedule schedule;
    schedule.transfers_.reserve(transfers.size());
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        // Starts are 64-bit and have no upper limit here, so the end is summed in 64 bits and only
        // then tested against the 32-bit counter.
        const std::uint64_t send = exchange_send_cycles(transfers[i].length);
        const std::uint64_t end = (*starts)[i] + slot_length(transfers[i], send);
        if (end > std::numeric_limits<std::uint32_t>::max()) {
            return std::unexpected(ExchangeError::Schedule{phase_too_long});
        }
        // cycles_ becomes the latest end over all transfers, the cycle at which the last receiver
        // holds its copy.
        schedule.cycles_ = std::max(schedule.cycles_, static_cast<std::uint32_t>(end));
        // Each transfer is moved out of the by-value argument at its list index, so transfers()
        // keeps the caller's order whatever the placement sequence was.
        schedule.transfers_.push_back(
            {std::move(transfers[i]), static_cast<std::uint32_t>((*starts)[i]),
             static_cast<std::uint32_t>(send), static_cast<std::uint32_t>(end)});
    }
    return schedule;
}

ExchangeSchedule ExchangeSchedule::with_start_cycle(std::size_t index,
                                                    std::uint32_t start_cycle) const {
    // Works on a copy; at throws std::out_of_range for an index past the end.
    ExchangeSchedule moved = *this;
    TimedTransfer& timed = moved.transfers_.at(index);
    timed.start_cycle = start_cycle;
    // Keeps the stored send_cycles and recomputes the end from the new start, clamping at the
    // 32-bit maximum instead of refusing.
    const std::uint64_t end =
        std::uint64_t{start_cycle} + slot_length(timed.transfer, timed.send_cycles);
    timed.end_cycle = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(end, std::numeric_limits<std::uint32_t>::max()));
    // cycles_ is rebuilt from every end, so moving the latest transfer earlier can shorten the
    // phase.
    moved.cycles_ = 0;
    for (const TimedTransfer& each : moved.transfers_) {
        moved.cycles_ = std::max(moved.cycles_, each.end_cycle);
    }
    return moved;
}

}  // namespace ipu_exchange
