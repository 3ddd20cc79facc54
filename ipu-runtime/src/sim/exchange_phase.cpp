#include "exchange_phase.hpp"

#include <algorithm>
#include <bitset>
#include <string>

#include "exchange_fabric.hpp"
#include "ipu_exchange/topology.hpp"
#include "ipu_sim/device.hpp"

namespace ipu_sim {
namespace {

using ipu_exchange::c600_tile_count;
using ipu_exchange::ExchangeReceiver;
using ipu_exchange::TimedTransfer;
using Bytes = std::vector<std::uint8_t>;

// Calls segment(offset, address, length) for the pieces of [address, address +
// length) as an address decoder that wraps at 2^bit sees them.
template <typename Segment>
void for_each_wrapped(std::uint32_t address, std::uint32_t length, std::uint32_t bit,
                      Segment segment) {
    const std::uint64_t size = std::uint64_t{1} << bit;
    std::uint32_t done = 0;
    while (done < length) {
        const auto at = static_cast<std::uint32_t>((address + std::uint64_t{done}) & (size - 1));
        const auto run =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(length - done, size - at));
        segment(done, at, run);
        done += run;
    }
}

bool wraps(std::uint32_t address, std::uint32_t length, std::uint32_t bit) {
    return std::uint64_t{address} + length > (std::uint64_t{1} << bit);
}

bool holds(const TileMemory& memory, std::uint32_t address, std::span<const std::uint8_t> bytes) {
    Bytes now(bytes.size());
    memory.read(address, now);
    return std::equal(now.begin(), now.end(), bytes.begin());
}

std::string at_text(std::uint16_t tile, std::uint32_t address) {
    return "tile " + std::to_string(tile) + " address " + std::to_string(address);
}

// What the faults do to one receiver's copy: where it lands, and whether its bytes
// are corrupted, lost, land at a wrapped address or land on another tile too.
struct CopyPlan {
    std::size_t transfer;
    ExchangeReceiver receiver;
    std::uint16_t lands_on;
    bool corrupt = false;
    bool drop = false;
    bool wrap = false;
    bool duplicate = false;
};

// The tile with the next physical number, where a misrouted copy lands.
std::uint16_t next_tile(std::uint16_t tile) {
    return static_cast<std::uint16_t>((tile + 1) % c600_tile_count);
}

std::vector<CopyPlan> plan_copies(std::span<const TimedTransfer> transfers, FaultInjector& faults) {
    std::vector<CopyPlan> copies;
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        const auto& receivers = transfers[i].transfer.receivers;
        for (std::size_t r = 0; r < receivers.size(); ++r) {
            CopyPlan plan{i, receivers[r], receivers[r].tile};
            if (faults.fires(FaultSite::ExchangeReceiver, plan.receiver.tile)) {
                switch (faults.at(FaultSite::ExchangeReceiver)->kind) {
                    case FaultKind::Drop:
                        plan.drop = true;
                        break;
                    case FaultKind::Wrap:
                        plan.wrap = true;
                        break;
                    case FaultKind::Misroute:
                        plan.lands_on = next_tile(plan.lands_on);
                        break;
                    case FaultKind::Duplicate:
                        plan.duplicate = true;
                        break;
                    default:
                        plan.corrupt = true;
                }
            }
            if (receivers.size() > 1 && faults.fires(FaultSite::Multicast, plan.receiver.tile)) {
                if (faults.at(FaultSite::Multicast)->kind == FaultKind::Drop) {
                    plan.drop = true;
                } else {
                    std::size_t other =
                        faults.choose(static_cast<std::uint32_t>(receivers.size() - 1));
                    plan.lands_on = receivers[other + (other >= r ? 1 : 0)].tile;
                }
            }
            copies.push_back(plan);
        }
    }
    return copies;
}

// The start cycle of every transfer, after the timing fault.
std::vector<std::uint64_t> plan_starts(std::span<const TimedTransfer> transfers,
                                       FaultInjector& faults) {
    std::vector<std::uint64_t> starts;
    starts.reserve(transfers.size());
    for (const TimedTransfer& timed : transfers) {
        std::uint64_t start = timed.start_cycle;
        if (faults.fires(FaultSite::ExchangeTiming, timed.transfer.sender)) {
            const FaultSpec& fault = *faults.at(FaultSite::ExchangeTiming);
            start = fault.kind == FaultKind::Delay
                        ? start + fault.cycles
                        : start - std::min<std::uint64_t>(start, fault.cycles);
        }
        starts.push_back(start);
    }
    return starts;
}

// One exchange phase on the device: the fabric's reads and landings with the faults
// of the sender and receiver sites applied.
class PhaseRun {
  public:
    PhaseRun(DeviceState& state, std::span<const TimedTransfer> transfers,
             const std::optional<StaleSend>& stale)
        : state_(state),
          transfers_(transfers),
          stale_(stale),
          copies_(plan_copies(transfers, state.faults)) {
        for (std::size_t i = 0; i < transfers.size(); ++i) {
            sender_faulty_.push_back(
                state.faults.fires(FaultSite::ExchangeSender, transfers[i].transfer.sender));
        }
        for (const CopyPlan& plan : copies_) {
            const std::uint16_t sender = transfers[plan.transfer].transfer.sender;
            fabric_copies_.push_back(
                {plan.transfer, plan.lands_on,
                 ipu_exchange::exchange_latency_cycles(sender, plan.lands_on)});
        }
    }

    // Runs the phase with every transfer starting at `starts`.
    void run(std::span<const std::uint64_t> starts) {
        std::vector<FabricSend> sends;
        sends.reserve(transfers_.size());
        for (std::size_t i = 0; i < transfers_.size(); ++i) {
            sends.push_back(
                {transfers_[i].transfer.sender, transfers_[i].transfer.length, starts[i]});
        }
        run_fabric(sends, fabric_copies_,
                   {.read = [this](std::size_t i, std::span<std::uint8_t> out) { read(i, out); },
                    .land = [this](std::size_t c,
                                   std::span<const std::uint8_t> bytes) { land(c, bytes); }});
        land_duplicates();
    }

    // Where the copies should land, for comparing two runs of the phase.
    std::vector<Bytes> destinations() const {
        std::vector<Bytes> held;
        for (const CopyPlan& plan : copies_) {
            held.emplace_back(transfers_[plan.transfer].transfer.length);
            state_.tiles[plan.receiver.tile].read(plan.receiver.address, held.back());
        }
        return held;
    }

    void restore(const std::vector<Bytes>& held) {
        for (std::size_t c = 0; c < copies_.size(); ++c) {
            state_.tiles[copies_[c].receiver.tile].write(copies_[c].receiver.address, held[c]);
        }
    }

    const CopyPlan& copy(std::size_t c) const { return copies_[c]; }

  private:
    void read(std::size_t i, std::span<std::uint8_t> out) {
        const auto& transfer = transfers_[i].transfer;
        const TileMemory& memory = state_.tiles[transfer.sender];
        FaultInjector& faults = state_.faults;
        const std::string what = at_text(transfer.sender, transfer.source_address);
        if (stale_ && stale_->transfers[i]) {
            const Bytes& before = *stale_->transfers[i];
            if (!holds(memory, transfer.source_address, before)) {
                faults.changed(what + " sent its bytes from before its compute phase");
            }
            std::copy(before.begin(), before.end(), out.begin());
            return;
        }
        memory.read(transfer.source_address, out);
        if (!sender_faulty_[i]) {
            return;
        }
        const FaultSpec& fault = *faults.at(FaultSite::ExchangeSender);
        if (fault.kind != FaultKind::Wrap) {
            if (faults.corrupt_words(out)) {
                faults.changed(what + " sent corrupted bytes");
            }
            return;
        }
        const Bytes correct(out.begin(), out.end());
        for_each_wrapped(transfer.source_address, transfer.length, fault.bit,
                         [&](std::uint32_t offset, std::uint32_t address, std::uint32_t length) {
                             memory.read(address, out.subspan(offset, length));
                         });
        if (!std::equal(correct.begin(), correct.end(), out.begin())) {
            faults.changed(what + " sent from a wrapped source address");
        }
    }

    void land(std::size_t c, std::span<const std::uint8_t> bytes) {
        const CopyPlan& plan = copies_[c];
        const ExchangeReceiver& receiver = plan.receiver;
        TileMemory& memory = state_.tiles[receiver.tile];
        FaultInjector& faults = state_.faults;
        const std::string what = "copy from tile " +
                                 std::to_string(transfers_[plan.transfer].transfer.sender) +
                                 " to " + at_text(receiver.tile, receiver.address);
        if (plan.corrupt) {
            corrupted_.assign(bytes.begin(), bytes.end());
            if (faults.corrupt_words(corrupted_)) {
                faults.changed(what + " arrived corrupted");
            }
            memory.write(receiver.address, corrupted_);
        } else if (plan.drop) {
            if (!holds(memory, receiver.address, bytes)) {
                faults.changed(what + " was lost");
            }
        } else if (plan.wrap) {
            const std::uint32_t bit = faults.at(FaultSite::ExchangeReceiver)->bit;
            bool changed = false;
            if (wraps(receiver.address, static_cast<std::uint32_t>(bytes.size()), bit)) {
                changed = !holds(memory, receiver.address, bytes);
                for_each_wrapped(
                    receiver.address, static_cast<std::uint32_t>(bytes.size()), bit,
                    [&](std::uint32_t offset, std::uint32_t address, std::uint32_t length) {
                        changed = changed || !holds(memory, address, bytes.subspan(offset, length));
                    });
            }
            for_each_wrapped(
                receiver.address, static_cast<std::uint32_t>(bytes.size()), bit,
                [&](std::uint32_t offset, std::uint32_t address, std::uint32_t length) {
                    memory.write(address, bytes.subspan(offset, length));
                });
            if (changed) {
                faults.changed(what + " landed at a wrapped address");
            }
        } else if (plan.lands_on != receiver.tile) {
            TileMemory& elsewhere = state_.tiles[plan.lands_on];
            if (!holds(memory, receiver.address, bytes) ||
                !holds(elsewhere, receiver.address, bytes)) {
                faults.changed(what + " landed on tile " + std::to_string(plan.lands_on));
            }
            elsewhere.write(receiver.address, bytes);
        } else {
            memory.write(receiver.address, bytes);
        }
        if (plan.duplicate) {
            duplicates_.push_back({next_tile(receiver.tile), receiver.address,
                                   Bytes(bytes.begin(), bytes.end()), what});
        }
    }

    // A duplicated copy lands on its second tile once the phase's own copies have,
    // so that none of them covers it.
    void land_duplicates() {
        for (const Duplicate& duplicate : duplicates_) {
            TileMemory& memory = state_.tiles[duplicate.tile];
            if (!holds(memory, duplicate.address, duplicate.bytes)) {
                state_.faults.changed(duplicate.what + " landed on tile " +
                                      std::to_string(duplicate.tile) + " too");
            }
            memory.write(duplicate.address, duplicate.bytes);
        }
        duplicates_.clear();
    }

    struct Duplicate {
        std::uint16_t tile;
        std::uint32_t address;
        Bytes bytes;
        std::string what;
    };

    DeviceState& state_;
    std::span<const TimedTransfer> transfers_;
    const std::optional<StaleSend>& stale_;
    std::vector<CopyPlan> copies_;
    std::vector<FabricCopy> fabric_copies_;
    std::vector<bool> sender_faulty_;
    Bytes corrupted_;
    std::vector<Duplicate> duplicates_;
};

void move_tile_exchange(DeviceState& state, std::span<const TimedTransfer> transfers,
                        const std::optional<StaleSend>& stale) {
    PhaseRun phase(state, transfers, stale);
    const std::vector<std::uint64_t> starts = plan_starts(transfers, state.faults);
    std::vector<std::uint64_t> compiled;
    for (const TimedTransfer& timed : transfers) {
        compiled.push_back(timed.start_cycle);
    }
    if (starts == compiled) {
        phase.run(starts);
        return;
    }
    // Moved slots: run the phase as compiled to learn what it should leave, then
    // as the fault moved it, and compare.
    const std::vector<Bytes> before = phase.destinations();
    phase.run(compiled);
    const std::vector<Bytes> expected = phase.destinations();
    phase.restore(before);
    phase.run(starts);
    const std::vector<Bytes> actual = phase.destinations();
    for (std::size_t c = 0; c < actual.size(); ++c) {
        if (actual[c] != expected[c]) {
            const CopyPlan& plan = phase.copy(c);
            state.faults.changed("moved exchange slots left wrong bytes at " +
                                 at_text(plan.receiver.tile, plan.receiver.address));
            return;
        }
    }
}

// The tiles that send in `step`, to other tiles or to the host.
std::bitset<c600_tile_count> senders_of(const Superstep& step) {
    std::bitset<c600_tile_count> senders;
    for (const TimedTransfer& timed : step.exchange.transfers()) {
        senders.set(timed.transfer.sender);
    }
    for (const HostSend& send : step.host_sends) {
        senders.set(send.tile);
    }
    return senders;
}

// A tile's send to a host buffer, with the host-buffer faults applied.
void deliver_to_host(DeviceState& state, const HostSend& send, std::span<std::uint8_t> bytes) {
    std::vector<std::uint8_t>& buffer = state.host_buffers[send.buffer.index];
    FaultInjector& faults = state.faults;
    const auto into = [&](std::uint32_t offset) { return buffer.begin() + offset; };
    const auto holds_at = [&](std::uint32_t offset, std::span<const std::uint8_t> part) {
        return std::equal(part.begin(), part.end(), into(offset));
    };
    const std::string what = "send from " + at_text(send.tile, send.address) + " to host buffer " +
                             std::to_string(send.buffer.index) + " offset " +
                             std::to_string(send.buffer_offset);
    if (!faults.fires(FaultSite::HostBuffer, send.tile)) {
        std::copy(bytes.begin(), bytes.end(), into(send.buffer_offset));
        return;
    }
    const FaultSpec& fault = *faults.at(FaultSite::HostBuffer);
    switch (fault.kind) {
        case FaultKind::Drop:
            if (!holds_at(send.buffer_offset, bytes)) {
                faults.changed(what + " was lost");
            }
            return;
        case FaultKind::Wrap: {
            bool changed = false;
            if (wraps(send.buffer_offset, send.length, fault.bit)) {
                changed = !holds_at(send.buffer_offset, bytes);
                for_each_wrapped(send.buffer_offset, send.length, fault.bit,
                                 [&](std::uint32_t offset, std::uint32_t at, std::uint32_t length) {
                                     changed =
                                         changed || !holds_at(at, bytes.subspan(offset, length));
                                 });
            }
            for_each_wrapped(send.buffer_offset, send.length, fault.bit,
                             [&](std::uint32_t offset, std::uint32_t at, std::uint32_t length) {
                                 std::copy_n(bytes.begin() + offset, length, into(at));
                             });
            if (changed) {
                faults.changed(what + " landed at a wrapped offset");
            }
            return;
        }
        default:
            if (faults.corrupt_words(bytes)) {
                faults.changed(what + " arrived corrupted");
            }
            std::copy(bytes.begin(), bytes.end(), into(send.buffer_offset));
    }
}

}  // namespace

std::optional<StaleSend> capture_skipped_sync(DeviceState& state, const Superstep& step) {
    if (state.faults.at(FaultSite::Sync) == nullptr || step.compute.empty()) {
        return std::nullopt;
    }
    const std::bitset<c600_tile_count> senders = senders_of(step);
    std::bitset<c600_tile_count> skipped;
    for (std::uint16_t tile = 0; tile < c600_tile_count; ++tile) {
        if (senders.test(tile) && state.faults.fires(FaultSite::Sync, tile)) {
            skipped.set(tile);
        }
    }
    if (skipped.none()) {
        return std::nullopt;
    }
    const auto read_now = [&](std::uint16_t tile, std::uint32_t address, std::uint32_t length) {
        std::optional<Bytes> bytes;
        if (skipped.test(tile)) {
            bytes.emplace(length);
            state.tiles[tile].read(address, *bytes);
        }
        return bytes;
    };
    StaleSend stale;
    for (const TimedTransfer& timed : step.exchange.transfers()) {
        const auto& transfer = timed.transfer;
        stale.transfers.push_back(
            read_now(transfer.sender, transfer.source_address, transfer.length));
    }
    for (const HostSend& send : step.host_sends) {
        stale.host_sends.push_back(read_now(send.tile, send.address, send.length));
    }
    return stale;
}

void move_exchange_data(DeviceState& state, const Superstep& step,
                        const std::optional<StaleSend>& stale) {
    std::vector<Bytes> host_bytes;
    host_bytes.reserve(step.host_sends.size());
    for (std::size_t i = 0; i < step.host_sends.size(); ++i) {
        const HostSend& send = step.host_sends[i];
        host_bytes.emplace_back(send.length);
        state.tiles[send.tile].read(send.address, host_bytes.back());
        if (stale && stale->host_sends[i]) {
            if (host_bytes.back() != *stale->host_sends[i]) {
                state.faults.changed(at_text(send.tile, send.address) +
                                     " sent to the host its bytes from before its compute phase");
            }
            host_bytes.back() = *stale->host_sends[i];
        }
    }
    move_tile_exchange(state, step.exchange.transfers(), stale);
    for (std::size_t i = 0; i < step.host_sends.size(); ++i) {
        deliver_to_host(state, step.host_sends[i], host_bytes[i]);
    }
}

std::vector<ExchangeActivity> exchange_activity(const Superstep& step) {
    std::vector<ExchangeActivity> activity(ipu_exchange::c600_tile_count);
    for (const TimedTransfer& timed : step.exchange.transfers()) {
        const auto& transfer = timed.transfer;
        ExchangeActivity& sender = activity[transfer.sender];
        sender.end = std::max<std::uint64_t>(sender.end, timed.start_cycle + timed.send_cycles);
        sender.bytes_sent += transfer.length;
        for (const ExchangeReceiver& receiver : transfer.receivers) {
            ExchangeActivity& tile = activity[receiver.tile];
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
        tile.end += host_send_latency_cycles + ipu_exchange::exchange_send_cycles(send.length);
        tile.bytes_sent += send.length;
    }
    return activity;
}

}  // namespace ipu_sim
