#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <queue>
#include <span>
#include <vector>

#include "card_types.hpp"
#include "fault_injector.hpp"
#include "ipu_scenario/scenario_generator.hpp"
#include "ipu_sim/device_config.hpp"
#include "tile_memory.hpp"

namespace ipu_sim {

// The PCIe-side link between host and tiles: splits host transfers into packets,
// routes each by its tile's route fields, and keeps simulated host time. H2D
// packets land at issue time plus a jitter delay; they are applied in landing order
// (issue order among equals) whenever the device observes memory.
//
// The host-packet fault sites live here: h2d-route and d2h-route (the route
// fields), h2d-payload and d2h-payload (each packet's bytes, address and landing),
// and program-start (packets still in flight when a program starts).
class HostLink {
  public:
    HostLink(HostWriteJitter jitter, FaultInjector& faults, std::vector<TileMemory>& tiles);

    // Issues the packets of a write the caller has checked.
    std::expected<void, CardError> write(std::uint16_t tile, std::uint32_t address,
                                         std::span<const std::uint8_t> data);

    // Reads through packets, after landing every packet due by now.
    std::expected<void, CardError> read(std::uint16_t tile, std::uint32_t address,
                                        std::span<std::uint8_t> out);

    // Advances host time until every packet in flight has landed.
    void fence();

    // Lands every packet due by now: a program starting now sees exactly these.
    void start_program();

    // Advances host time by a program's run time and lands what is due by then,
    // plus what a fault held back until a program had run.
    void finish_program(std::uint64_t duration_ns);

    std::uint64_t now_ns() const { return now_ns_; }

  private:
    struct Packet {
        std::uint64_t land_ns;
        std::uint64_t sequence;
        std::uint16_t tile;
        std::uint32_t address;
        std::vector<std::uint8_t> payload;
    };
    struct LandsLater {
        bool operator()(const Packet& a, const Packet& b) const {
            return a.land_ns != b.land_ns ? a.land_ns > b.land_ns : a.sequence > b.sequence;
        }
    };

    std::expected<std::uint16_t, CardError> route(FaultSite site, std::uint16_t tile);
    bool differs(std::uint16_t tile, std::uint32_t address,
                 std::span<const std::uint8_t> bytes) const;
    void send(Packet packet, std::uint16_t intended_tile);
    void issue(Packet packet);
    void land(const Packet& packet);
    void land_due();
    void land_reordered();
    void note_overtaken(const Packet& overtaken, const Packet& later);
    void land_held_for_program();
    void read_packet(std::uint16_t tile, std::uint16_t source, std::uint32_t address,
                     std::span<std::uint8_t> out);
    std::uint64_t jitter_delay_ns();

    std::uint64_t max_delay_ns_;
    ipu_scenario::ScenarioGenerator jitter_;
    FaultInjector& faults_;
    std::vector<TileMemory>& tiles_;
    std::priority_queue<Packet, std::vector<Packet>, LandsLater> in_flight_;
    std::uint64_t now_ns_ = 0;
    std::uint64_t next_sequence_ = 0;
    // Packets that land only after the next program run (delay), packets that
    // land again then (duplicate), packets that wait for the next program to start
    // (while program-start is configured), and one packet overtaken by the next.
    std::vector<Packet> after_next_program_;
    std::vector<Packet> replays_;
    std::vector<Packet> before_next_program_;
    std::optional<Packet> reordered_;
};

}  // namespace ipu_sim
