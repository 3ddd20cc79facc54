#pragma once

#include <cstdint>
#include <vector>

#include "exchange_fault.hpp"

namespace ipu_sim {

// The host-buffer site: a tile's send to a host buffer arrives with a bit stuck or
// flipped, is lost, or lands at a buffer offset that wraps at 2^bit. The trigger is
// asked once for every host send of a phase, in order, as it arrives. Activated when
// a send leaves other bytes in its buffer than the sound one would.
class FaultyHostBuffer final : public ExchangeFault {
  public:
    FaultyHostBuffer(FaultInjector& faults, std::vector<std::vector<std::uint8_t>>& buffers)
        : faults_(faults), buffers_(buffers) {}

    bool deliver(const HostSend& send, std::span<std::uint8_t> bytes) override;

  private:
    FaultInjector& faults_;
    std::vector<std::vector<std::uint8_t>>& buffers_;
};

}  // namespace ipu_sim
