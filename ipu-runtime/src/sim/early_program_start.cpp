/*
 * Every H2D packet is held. The held packets land before a host read, after a program has run, or
 * before a program starts unless the trigger fires, in which case the program runs with them still
 * in flight.
 */
#include "early_program_start.hpp"

#include <algorithm>
#include <utility>

namespace ipu_sim {

void EarlyProgramStart::send(HostPacket packet, std::uint16_t /*tile*/, PacketQueue& /*queue*/) {
    held_.push_back(std::move(packet));
}

void EarlyProgramStart::before(Next next, PacketQueue& queue) {
    switch (next) {
        case Next::Read:
            land_held(queue);
            break;
        case Next::Fence:
            break;
        case Next::Program:
            start_program(queue);
            break;
    }
}

void EarlyProgramStart::start_program(PacketQueue& queue) {
    if (held_.empty()) {
        return;
    }
    // If the trigger does not fire, the packets land before the program starts, as they would on a
    // sound card.
    if (!faults().fires(FaultSite::ProgramStart)) {
        land_held(queue);
        return;
    }
    // Activation is reported only when some held packet would change its tile's bytes. In both
    // cases the packets stay held and land in after_program.
    const bool changes = std::any_of(held_.begin(), held_.end(), [&](const HostPacket& packet) {
        return !tiles()[packet.tile].holds(packet.address, packet.payload);
    });
    if (changes) {
        faults().changed("program started with " + std::to_string(held_.size()) +
                         " H2D packets in flight");
    }
}

void EarlyProgramStart::land_held(PacketQueue& queue) {
    // std::exchange empties held_ before landing, so each packet lands once.
    for (const HostPacket& packet : std::exchange(held_, {})) {
        queue.land(packet);
    }
}

}  // namespace ipu_sim
