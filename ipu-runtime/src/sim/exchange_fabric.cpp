#include "exchange_fabric.hpp"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "ipu_exchange/exchange_schedule.hpp"

namespace ipu_sim {
namespace {

using ipu_exchange::exchange_bytes_per_cycle;
using ipu_exchange::exchange_send_cycles;

// A stream through one port: the cycles [begin, end) during which it holds the port,
// the send whose bytes it carries, and which copy it is (none for a sender's port).
struct PortUse {
    std::uint16_t tile;
    std::uint64_t begin;
    std::uint64_t end;
    std::size_t send;
    std::size_t copy;
};

constexpr std::size_t no_copy = static_cast<std::size_t>(-1);

// Bytes of another stream XORed into a copy: `send`'s bytes, whose first byte passes
// the copy's timeline at cycle `origin`, over the cycles [begin, end) of that
// timeline.
struct Collision {
    std::size_t send;
    std::uint64_t origin;
    std::uint64_t begin;
    std::uint64_t end;
};

// Calls collide(a, b) for every pair of uses of one port that overlap in time.
template <typename Collide>
void for_each_overlap(std::vector<PortUse> uses, Collide collide) {
    std::sort(uses.begin(), uses.end(), [](const PortUse& a, const PortUse& b) {
        return std::tie(a.tile, a.begin, a.send, a.copy) <
               std::tie(b.tile, b.begin, b.send, b.copy);
    });
    for (std::size_t i = 0; i < uses.size(); ++i) {
        for (std::size_t j = i + 1;
             j < uses.size() && uses[j].tile == uses[i].tile && uses[j].begin < uses[i].end; ++j) {
            collide(uses[i], uses[j]);
        }
    }
}

// XORs into `copy` (whose first byte passes at cycle `copy_origin`) the bytes of
// `other` that pass during the collision's cycles.
void mix(std::span<std::uint8_t> copy, std::uint64_t copy_origin,
         std::span<const std::uint8_t> other, const Collision& collision) {
    const std::uint64_t into = (collision.begin - copy_origin) * exchange_bytes_per_cycle;
    const std::uint64_t from = (collision.begin - collision.origin) * exchange_bytes_per_cycle;
    if (into >= copy.size() || from >= other.size()) {
        return;
    }
    const std::uint64_t span = (collision.end - collision.begin) * exchange_bytes_per_cycle;
    const std::uint64_t count = std::min({span, copy.size() - into, other.size() - from});
    for (std::uint64_t k = 0; k < count; ++k) {
        copy[into + k] ^= other[from + k];
    }
}

struct Event {
    std::uint64_t cycle;
    bool is_read;  // at one cycle, copies land before sends read
    std::size_t index;

    friend bool operator<(const Event& a, const Event& b) {
        return std::tie(a.cycle, a.is_read, a.index) < std::tie(b.cycle, b.is_read, b.index);
    }
};

// Every collision each copy suffers, on its sender's port or on its receiver's;
// empty when no port carries two streams in one cycle.
std::vector<std::vector<Collision>> find_collisions(std::span<const FabricSend> sends,
                                                    std::span<const FabricCopy> copies) {
    std::vector<std::vector<Collision>> collisions;
    const auto collide = [&](std::size_t copy, const Collision& collision) {
        if (collisions.empty()) {
            collisions.resize(copies.size());
        }
        collisions[copy].push_back(collision);
    };

    std::vector<PortUse> send_ports;
    send_ports.reserve(sends.size());
    for (std::size_t i = 0; i < sends.size(); ++i) {
        const std::uint64_t end = sends[i].start + exchange_send_cycles(sends[i].length);
        send_ports.push_back({sends[i].sender, sends[i].start, end, i, no_copy});
    }
    std::vector<std::vector<std::size_t>> copies_of;
    for_each_overlap(std::move(send_ports), [&](const PortUse& a, const PortUse& b) {
        if (copies_of.empty()) {
            copies_of.resize(sends.size());
            for (std::size_t c = 0; c < copies.size(); ++c) {
                copies_of[copies[c].send].push_back(c);
            }
        }
        // On the sender's port; each copy sees the collision shifted by its latency.
        const std::uint64_t begin = std::max(a.begin, b.begin);
        const std::uint64_t end = std::min(a.end, b.end);
        for (const auto& [mine, other] : {std::pair{a, b}, std::pair{b, a}}) {
            for (const std::size_t c : copies_of[mine.send]) {
                const std::uint64_t latency = copies[c].latency;
                collide(c, {other.send, other.begin + latency, begin + latency, end + latency});
            }
        }
    });

    std::vector<PortUse> receive_ports;
    receive_ports.reserve(copies.size());
    for (std::size_t c = 0; c < copies.size(); ++c) {
        const FabricSend& send = sends[copies[c].send];
        const std::uint64_t begin = send.start + copies[c].latency;
        receive_ports.push_back(
            {copies[c].tile, begin, begin + exchange_send_cycles(send.length), copies[c].send, c});
    }
    for_each_overlap(std::move(receive_ports), [&](const PortUse& a, const PortUse& b) {
        const std::uint64_t begin = std::max(a.begin, b.begin);
        const std::uint64_t end = std::min(a.end, b.end);
        collide(a.copy, {b.send, b.begin, begin, end});
        collide(b.copy, {a.send, a.begin, begin, end});
    });
    return collisions;
}

}  // namespace

void run_fabric(std::span<const FabricSend> sends, std::span<const FabricCopy> copies,
                const FabricMemory& memory) {
    std::vector<std::size_t> offsets(sends.size());
    std::size_t total = 0;
    std::vector<Event> events;
    events.reserve(sends.size() + copies.size());
    for (std::size_t i = 0; i < sends.size(); ++i) {
        offsets[i] = total;
        total += sends[i].length;
        events.push_back({sends[i].start, true, i});
    }
    for (std::size_t c = 0; c < copies.size(); ++c) {
        const FabricSend& send = sends[copies[c].send];
        const std::uint64_t held =
            send.start + copies[c].latency + exchange_send_cycles(send.length);
        events.push_back({held, false, c});
    }
    std::sort(events.begin(), events.end());
    const std::vector<std::vector<Collision>> collisions = find_collisions(sends, copies);

    std::vector<std::uint8_t> read(total);
    const auto bytes_of = [&](std::size_t send) {
        return std::span(read.data() + offsets[send], sends[send].length);
    };
    std::vector<std::uint8_t> mixed;
    for (const Event& event : events) {
        if (event.is_read) {
            memory.read(event.index, bytes_of(event.index));
            continue;
        }
        const FabricCopy& copy = copies[event.index];
        const std::span<const std::uint8_t> own = bytes_of(copy.send);
        if (collisions.empty() || collisions[event.index].empty()) {
            memory.land(event.index, own);
            continue;
        }
        mixed.assign(own.begin(), own.end());
        const std::uint64_t origin = sends[copy.send].start + copy.latency;
        for (const Collision& collision : collisions[event.index]) {
            mix(mixed, origin, bytes_of(collision.send), collision);
        }
        memory.land(event.index, mixed);
    }
}

}  // namespace ipu_sim
