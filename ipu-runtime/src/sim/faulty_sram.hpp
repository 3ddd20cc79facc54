#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fault_injector.hpp"
#include "tile_memory.hpp"

namespace ipu_sim {

// The sram-decode and sram-storage sites of one tile: its decoder sees a faulty
// address bit, or its cells keep a stuck bit, on the accesses the trigger picks.
// A sound copy of the tile's SRAM tells when the fault is activated: when a read
// returns other bytes than a sound SRAM would (a decoder that only permutes
// addresses, for example, is never activated).
class FaultySram final : public SramFault {
  public:
    FaultySram(std::uint16_t tile, FaultInjector& faults, BlockArena& cells,
               std::uint64_t power_on_seed);

    Decoded decode(std::uint32_t address, std::size_t size) override;
    void store(std::uint32_t address, std::span<std::uint8_t> bytes) override;
    void loaded(std::uint32_t address, std::span<const std::uint8_t> bytes) override;

  private:
    std::uint16_t tile_;
    FaultInjector& faults_;
    TileMemory sound_;
    // The decoder's fault when it reaches this tile. A stuck or flipped address
    // bit acts on each bit on its own, so the fault makes (address & keep) ^ set
    // of an address, with keep and set worked out once from what it makes of all
    // zeros and of all ones.
    const FaultSpec* decoder_ = nullptr;
    std::uint32_t keep_ = ~0u;
    std::uint32_t set_ = 0;
};

// One FaultySram per tile the configured fault can reach (none when the fault is
// not an SRAM fault); the tiles' memories point at them.
std::vector<std::unique_ptr<FaultySram>> make_faulty_srams(FaultInjector& faults, BlockArena& cells,
                                                           std::uint64_t power_on_seed);

}  // namespace ipu_sim
