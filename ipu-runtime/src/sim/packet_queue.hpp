#pragma once

#include <cstdint>
#include <queue>
#include <vector>

#include "tile_memory.hpp"

namespace ipu_sim {

// An H2D packet on its way: its payload lands at `address` of `tile` at host time
// `land_ns`; `sequence` orders packets that land at the same time by their issue.
struct HostPacket {
    std::uint64_t land_ns;
    std::uint64_t sequence;
    std::uint16_t tile;
    std::uint32_t address;
    std::vector<std::uint8_t> payload;
};

// The host's time and the H2D packets in flight. A packet lands, its payload written
// to its tile's SRAM, when the link lands what is due and host time has reached its
// landing time; packets land in landing order.
class PacketQueue {
  public:
    explicit PacketQueue(std::vector<TileMemory>& tiles) : tiles_(tiles) {}

    std::uint64_t now_ns() const { return now_ns_; }

    // Host time passes.
    void advance(std::uint64_t ns) { now_ns_ += ns; }

    // Lands every packet due by now, then `packet` if it is due too; keeps it in
    // flight otherwise.
    void issue(HostPacket packet);

    // Lands `packet` if it is due by now, whatever else is; keeps it in flight
    // otherwise.
    void land_or_keep(HostPacket packet);

    // Lands `packet` now, whenever it was due.
    void land(const HostPacket& packet);

    // Lands every packet due by now.
    void land_due();

    // Advances host time until every packet in flight has landed.
    void land_all();

  private:
    struct LandsLater {
        bool operator()(const HostPacket& a, const HostPacket& b) const {
            return a.land_ns != b.land_ns ? a.land_ns > b.land_ns : a.sequence > b.sequence;
        }
    };

    std::vector<TileMemory>& tiles_;
    std::priority_queue<HostPacket, std::vector<HostPacket>, LandsLater> in_flight_;
    std::uint64_t now_ns_ = 0;
};

}  // namespace ipu_sim
