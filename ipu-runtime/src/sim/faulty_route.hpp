#pragma once

#include "host_link_fault.hpp"

namespace ipu_sim {

// The h2d-route and d2h-route sites: one bit of one route field of a host packet (of
// the packets whose field holds `value`, when it is given) is stuck or flips, so that
// the packet reaches another tile, or none. The trigger is asked once for every
// eligible packet, as the link routes it. Activated when a packet reaches no tile,
// when an H2D packet lands where it changes bytes, or when a D2H packet returns other
// bytes than its tile holds.
class FaultyRoute final : public HostLinkFault {
  public:
    using HostLinkFault::HostLinkFault;

    std::expected<std::uint16_t, CardError> route_h2d(
        std::uint16_t tile, std::uint32_t address, std::span<const std::uint8_t> payload) override;
    std::expected<void, CardError> read_d2h(std::uint16_t tile, std::uint32_t address,
                                            std::span<std::uint8_t> out) override;

  private:
    // The tile a packet for `tile` reaches through the route fields as the fault at
    // `site` leaves them.
    std::expected<std::uint16_t, CardError> route(FaultSite site, std::uint16_t tile);
};

}  // namespace ipu_sim
