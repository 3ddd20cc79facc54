#pragma once

#include <cstdint>
#include <span>

#include "codelet_view.hpp"
#include "fault_injector.hpp"

namespace ipu_sim {

// The compute-u8, compute-u32, compute-f32 and compute-f16 sites: an element of that
// type that a codelet writes is written with a bit stuck or flipped, with its lowest
// `bit` mantissa bits cleared (truncate), or not at all (drop). The trigger is asked
// once for every element of the site's type, in address order. Activated when an
// element is written as other bytes than the sound unit would write.
class FaultyResults final : public ResultFault {
  public:
    explicit FaultyResults(FaultInjector& faults) : faults_(faults) {}

    void write(std::uint16_t tile, TileMemory& memory, std::uint32_t address,
               std::span<const std::uint8_t> data, ElementType type) override;

  private:
    FaultInjector& faults_;
};

}  // namespace ipu_sim
