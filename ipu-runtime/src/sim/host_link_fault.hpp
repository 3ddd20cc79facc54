#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "card_types.hpp"
#include "fault_injector.hpp"
#include "packet_queue.hpp"
#include "tile_memory.hpp"

namespace ipu_sim {

// A fault of the host link: of the route fields of host packets (h2d-route,
// d2h-route), of their payloads (h2d-payload, d2h-payload), or of the landing of H2D
// packets before a program (program-start). The link calls it at the points below; by
// default each point does what the sound link does, so that a fault overrides only the
// points where it breaks the link. Each fault reports its own activation
// (FaultInjector::changed).
class HostLinkFault {
  public:
    HostLinkFault(FaultInjector& faults, std::vector<TileMemory>& tiles)
        : faults_(faults), tiles_(tiles) {}
    virtual ~HostLinkFault() = default;

    // The tile an H2D packet for `tile` (whose route the link has checked) reaches,
    // carrying `payload` for `address`; CardError::HostPacket when its route leads to
    // no tile.
    virtual std::expected<std::uint16_t, CardError> route_h2d(
        std::uint16_t tile, std::uint32_t /*address*/, std::span<const std::uint8_t> /*payload*/) {
        return tile;
    }

    // Reads a D2H packet for `tile` (whose route the link has checked) at `address`
    // into `out`; CardError::HostPacket when its route leads to no tile.
    virtual std::expected<void, CardError> read_d2h(std::uint16_t tile, std::uint32_t address,
                                                    std::span<std::uint8_t> out) {
        tiles_[tile].read(address, out);
        return {};
    }

    // An H2D packet for `tile`, routed and with its landing time, leaves the host: the
    // sound link issues it.
    virtual void send(HostPacket packet, std::uint16_t /*tile*/, PacketQueue& queue) {
        queue.issue(std::move(packet));
    }

    // What the host does next, after which the link lands what is due (for a fence,
    // every packet in flight).
    enum class Next { Read, Fence, Program };
    virtual void before(Next /*next*/, PacketQueue& /*queue*/) {}

    // A program has run, and the link has landed what was due when it ended.
    virtual void after_program(PacketQueue& /*queue*/) {}

  protected:
    FaultInjector& faults() const { return faults_; }
    std::vector<TileMemory>& tiles() const { return tiles_; }

    // Reports the fault activated when a D2H packet for `tile` at `address` returned
    // `out`, other bytes than the tile holds there (`held`).
    void check_d2h(std::uint16_t tile, std::uint32_t address, std::span<const std::uint8_t> held,
                   std::span<const std::uint8_t> out);

  private:
    FaultInjector& faults_;
    std::vector<TileMemory>& tiles_;
};

// "H2D packet for tile T address 0xA (N bytes)", as the reports of the host link's
// faults name a packet (`what` is "H2D packet" or "D2H packet").
std::string packet_text(const char* what, std::uint16_t tile, std::uint32_t address,
                        std::size_t length);

}  // namespace ipu_sim
