#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace ipu_sim {

// One send as the exchange fabric runs it: from cycle `start` of the phase, the
// port of tile `sender` streams `length` bytes, exchange_bytes_per_cycle a cycle, for
// exchange_send_cycles(length) cycles.
struct FabricSend {
    std::uint16_t sender;
    std::uint32_t length;
    std::uint64_t start;
};

// One copy of a send: the stream of send `send` reaches the port of `tile`
// `latency` cycles after it leaves the sender, and the tile holds the copy when
// its last byte has arrived.
struct FabricCopy {
    std::size_t send;
    std::uint16_t tile;
    std::uint32_t latency;
};

// Where the fabric's bytes come from and go: read(send, out) fills `out` with the
// bytes send `send` reads from its sender; land(copy, bytes) stores a copy.
struct FabricMemory {
    std::function<void(std::size_t send, std::span<std::uint8_t> out)> read;
    std::function<void(std::size_t copy, std::span<const std::uint8_t> bytes)> land;
};

// Runs one exchange phase in time order: each send reads at its start cycle, after
// every copy that its sender held by then (a copy held at cycle c is seen by a send
// starting at c); each copy lands when its last byte arrives. Streams that share a
// port in a cycle corrupt each other: two sends of one sender whose port intervals
// overlap, or two copies whose receive intervals overlap at one tile. Every byte
// that passed a port during such a cycle arrives as the XOR of its own stream's
// bytes and those of every stream it collided with, as they were read.
void run_fabric(std::span<const FabricSend> sends, std::span<const FabricCopy> copies,
                const FabricMemory& memory);

}  // namespace ipu_sim
