#pragma once

#include <vector>

#include "host_link_fault.hpp"

namespace ipu_sim {

// The program-start site: H2D packets wait to land until the host reads, a program
// starts or a program has run, so that a fence no longer waits for them; a program
// run the trigger fires on starts with them still in flight, and they land once it
// has run. The trigger is asked once for every program run that H2D packets wait
// for. Activated when such a run starts before packets that change bytes landed.
class EarlyProgramStart final : public HostLinkFault {
  public:
    using HostLinkFault::HostLinkFault;

    // Holds every packet; they land once a program has run, or before the host reads
    // or a program starts (see start_program).
    void send(HostPacket packet, std::uint16_t tile, PacketQueue& queue) override;
    void after_program(PacketQueue& queue) override { land_held(queue); }
    void before(Next next, PacketQueue& queue) override;

  private:
    // The trigger fires: the program starts with the held packets in flight.
    // Otherwise they land first.
    void start_program(PacketQueue& queue);
    void land_held(PacketQueue& queue);

    std::vector<HostPacket> held_;
};

}  // namespace ipu_sim
