#pragma once

#include <cstdint>
#include <vector>

#include "exchange_fault.hpp"

namespace ipu_sim {

// The exchange-timing site: a transfer's slot moves `cycles` later (delay) or earlier
// (early, to the phase start at the most), so that its streams may meet others at a
// port. The trigger is asked once for every transfer of a phase, in schedule order.
// Activated when the phase leaves other bytes at a receiver's place than it would at
// its compiled slots: a phase with moved slots runs at the compiled ones first, to
// learn what it should leave, and then again from where it started, as moved.
class MovedSlots final : public ExchangeFault {
  public:
    MovedSlots(FaultInjector& faults, std::vector<TileMemory>& tiles)
        : faults_(faults), tiles_(tiles) {}

    void run(TileExchange& exchange) override;

  private:
    using Held = std::vector<std::vector<std::uint8_t>>;

    std::vector<std::uint64_t> moved_starts(TileExchange& exchange);
    // What each copy's receiver holds at the copy's place.
    Held destinations(TileExchange& exchange) const;
    void restore(TileExchange& exchange, const Held& held);

    FaultInjector& faults_;
    std::vector<TileMemory>& tiles_;
};

}  // namespace ipu_sim
