/*
 * Moves host transfers over the simulated link in packets of at most host_packet_payload_bytes,
 * advancing host time by each packet's cost. Each packet's route passes through the fault wrapper.
 * Writes queue packets that land at issue time plus a jitter delay. Reads, fences and program
 * starts first call the wrapper's before hook, then land the due packets, or all of them for a
 * fence. A tile's route is checked before the wrapper may bend it, so an invalid tile fails before
 * any fault acts.
 */
#include "host_link.hpp"

#include <algorithm>
#include <utility>

#include "ipu_card/host_route.hpp"
#include "ipu_try/try.hpp"

namespace ipu_sim {
namespace {

// Host link timing: a fixed cost per packet plus its payload at 16 bytes per ns.
constexpr std::uint64_t packet_overhead_ns = 8;
constexpr std::uint64_t link_bytes_per_ns = 16;

std::uint64_t packet_ns(std::size_t payload) {
    // The payload is rounded up to whole 16-byte units: 100 bytes costs 8 + 7 = 15 ns, and an
    // empty payload 8 ns.
    return packet_overhead_ns + (payload + link_bytes_per_ns - 1) / link_bytes_per_ns;
}

}  // namespace

HostLink::HostLink(HostWriteJitter jitter, std::vector<TileMemory>& tiles, HostLinkFault& wrapper)
    : max_delay_ns_(std::uint64_t{jitter.max_us} * 1000),
      jitter_(ipu_random::ScenarioGenerator::from_seed(jitter.seed)),
      queue_(tiles),
      wrapper_(wrapper) {}

std::uint64_t HostLink::jitter_delay_ns() {
    // Gives a delay from 0 to max_delay_ns_ inclusive; without jitter the generator is not
    // advanced.
    return max_delay_ns_ == 0 ? 0 : jitter_.next_u64() % (max_delay_ns_ + 1);
}

std::expected<std::uint16_t, CardError> HostLink::route_h2d(std::uint16_t tile,
                                                            std::uint32_t address,
                                                            std::span<const std::uint8_t> payload) {
    // Rejects a tile with no valid route before the wrapper sees it, which FaultyRoute relies on.
    IPU_TRY(ipu_card::route_to_tile(tile));
    return wrapper_.route_h2d(tile, address, payload);
}

std::expected<void, CardError> HostLink::write(std::uint16_t tile, std::uint32_t address,
                                               std::span<const std::uint8_t> data) {
    // An empty write issues no packet.
    for (std::size_t done = 0; done < data.size(); done += host_packet_payload_bytes) {
        const std::size_t length =
            std::min<std::size_t>(host_packet_payload_bytes, data.size() - done);
        const auto packet_address = static_cast<std::uint32_t>(address + done);
        const auto payload = data.subspan(done, length);
        const auto destination = route_h2d(tile, packet_address, payload);
        // A routing failure ends the write; packets already issued stay queued.
        IPU_TRY(destination);
        // The clock advances by the packet's link time before its landing time is stamped, so no
        // packet lands before its own transmission ends.
        queue_.advance(packet_ns(length));
        // The sequence number orders packets with equal landing times by issue.
        HostPacket packet{queue_.now_ns() + jitter_delay_ns(), next_sequence_++, *destination,
                          packet_address,
                          std::vector<std::uint8_t>(payload.begin(), payload.end())};
        // The packet carries the routed destination, and the intended tile is passed alongside it.
        wrapper_.send(std::move(packet), tile, queue_);
    }
    return {};
}

std::expected<void, CardError> HostLink::read_packet(std::uint16_t tile, std::uint32_t address,
                                                     std::span<std::uint8_t> out) {
    IPU_TRY(ipu_card::route_to_tile(tile));
    return wrapper_.read_d2h(tile, address, out);
}

std::expected<void, CardError> HostLink::read(std::uint16_t tile, std::uint32_t address,
                                              std::span<std::uint8_t> out) {
    // The hook runs before due packets land, so a packet held back by a reorder can land ahead of
    // them.
    wrapper_.before(HostLinkFault::Next::Read, queue_);
    queue_.land_due();
    for (std::size_t done = 0; done < out.size(); done += host_packet_payload_bytes) {
        const std::size_t length =
            std::min<std::size_t>(host_packet_payload_bytes, out.size() - done);
        // A failed packet read returns its error, and the parts of `out` read so far stay filled.
        if (auto ok = read_packet(tile, static_cast<std::uint32_t>(address + done),
                                  out.subspan(done, length));
            !ok) {
            return ok;
        }
        // Unlike a write, a read advances the clock after each packet completes.
        queue_.advance(packet_ns(length));
    }
    return {};
}

void HostLink::fence() {
    wrapper_.before(HostLinkFault::Next::Fence, queue_);
    // Lands every packet in flight, whatever its landing time.
    queue_.land_all();
}

void HostLink::start_program() {
    wrapper_.before(HostLinkFault::Next::Program, queue_);
    queue_.land_due();
}

void HostLink::finish_program(std::uint64_t duration_ns) {
    // The run's length passes and what came due lands before the wrapper's after_program hook
    // receives the queue.
    queue_.advance(duration_ns);
    queue_.land_due();
    wrapper_.after_program(queue_);
}

}  // namespace ipu_sim
