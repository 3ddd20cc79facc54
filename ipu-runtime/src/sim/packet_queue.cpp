/*
 * Keeps host time and lands H2D packets into tile memory in landing order, with ties broken by
 * sequence.
 */
#include "packet_queue.hpp"

#include <algorithm>
#include <utility>

namespace ipu_sim {

void PacketQueue::issue(HostPacket packet) {
    // Lands older due packets first, so a packet issued now never overtakes them.
    land_due();
    land_or_keep(std::move(packet));
}

void PacketQueue::land_or_keep(HostPacket packet) {
    if (packet.land_ns <= now_ns_) {
        land(packet);
    } else {
        in_flight_.push(std::move(packet));
    }
}

void PacketQueue::land(const HostPacket& packet) {
    tiles_[packet.tile].write(packet.address, packet.payload);
}

void PacketQueue::land_due() {
    while (!in_flight_.empty() && in_flight_.top().land_ns <= now_ns_) {
        land(in_flight_.top());
        in_flight_.pop();
    }
}

void PacketQueue::land_all() {
    while (!in_flight_.empty()) {
        // Jumps host time to the earliest pending landing, never backwards, so each pass lands at
        // least that packet.
        now_ns_ = std::max(now_ns_, in_flight_.top().land_ns);
        land_due();
    }
}

}  // namespace ipu_sim
