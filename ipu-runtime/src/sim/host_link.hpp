#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "card_types.hpp"
#include "host_link_fault.hpp"
#include "ipu_random/scenario_generator.hpp"
#include "ipu_sim/device_config.hpp"
#include "packet_queue.hpp"
#include "tile_memory.hpp"

namespace ipu_sim {

// The PCIe-side link between host and tiles: splits host transfers into packets,
// routes each by its tile's route fields, and keeps simulated host time. H2D packets
// land at issue time plus a jitter delay; they are applied in landing order (issue
// order among equals) whenever the device observes memory.
class HostLink {
  public:
    // `wrapper` acts where HostLinkFault says (the base wrapper is the sound link);
    // `tiles` and `wrapper` outlive the link.
    HostLink(HostWriteJitter jitter, std::vector<TileMemory>& tiles, HostLinkFault& wrapper);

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

    // Advances host time by a program's run time and lands what is due by then.
    void finish_program(std::uint64_t duration_ns);

    std::uint64_t now_ns() const { return queue_.now_ns(); }

  private:
    std::expected<std::uint16_t, CardError> route_h2d(std::uint16_t tile, std::uint32_t address,
                                                      std::span<const std::uint8_t> payload);
    std::expected<void, CardError> read_packet(std::uint16_t tile, std::uint32_t address,
                                               std::span<std::uint8_t> out);
    std::uint64_t jitter_delay_ns();

    std::uint64_t max_delay_ns_;
    ipu_random::ScenarioGenerator jitter_;
    PacketQueue queue_;
    std::uint64_t next_sequence_ = 0;
    HostLinkFault& wrapper_;
};

}  // namespace ipu_sim
