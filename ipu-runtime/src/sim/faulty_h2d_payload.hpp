#pragma once

#include <optional>
#include <vector>

#include "host_link_fault.hpp"

namespace ipu_sim {

// The h2d-payload site: an H2D packet arrives with a bit stuck or flipped, is lost,
// lands again after the next program run (duplicate), lands only after it (delay),
// lands after the packet issued next (reorder), or lands at an address that wraps at
// 2^bit. The trigger is asked once for every H2D packet as it leaves the host, except
// for the packet that overtakes a reordered one. Activated when a packet changes other
// bytes, or at another time, than the sound one would.
class FaultyH2dPayload final : public HostLinkFault {
  public:
    using HostLinkFault::HostLinkFault;

    void send(HostPacket packet, std::uint16_t tile, PacketQueue& queue) override;
    // The packet a reorder holds back lands before the link lands what is due, if it
    // is due itself.
    void before(Next next, PacketQueue& queue) override;
    void after_program(PacketQueue& queue) override;

  private:
    // Reports the fault activated when `overtaken`, landing after `later`, changes
    // bytes that `later` wrote.
    void note_overtaken(const HostPacket& overtaken, const HostPacket& later);
    bool changes(const HostPacket& packet) const;

    // Packets that land only after the next program run (delay), packets that land
    // again then (duplicate), and the one packet a reorder holds back.
    std::vector<HostPacket> after_next_program_;
    std::vector<HostPacket> replays_;
    std::optional<HostPacket> reordered_;
};

}  // namespace ipu_sim
