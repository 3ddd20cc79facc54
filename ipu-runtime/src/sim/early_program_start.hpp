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

    void send(HostPacket packet, std::uint16_t tile, PacketQueue& queue) override;
    void before(Next next, PacketQueue& queue) override;
    void after_program(PacketQueue& queue) override { land_held(queue); }

  private:
    void start_program(PacketQueue& queue);
    void land_held(PacketQueue& queue);

    std::vector<HostPacket> held_;
};

}  // namespace ipu_sim
