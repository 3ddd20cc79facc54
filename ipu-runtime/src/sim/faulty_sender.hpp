#pragma once

#include <vector>

#include "exchange_fault.hpp"

namespace ipu_sim {

// The exchange-sender site: a transfer's read of its sender returns its bytes with a
// bit stuck or flipped, or reads them from a source address that wraps at 2^bit. The
// trigger is asked once for every transfer of a phase, in schedule order, before the
// phase moves any byte. Activated when a read returns other bytes than the sender
// holds.
class FaultySender final : public ExchangeFault {
  public:
    FaultySender(FaultInjector& faults, const std::vector<TileMemory>& tiles)
        : faults_(faults), tiles_(tiles) {}

    void run(TileExchange& exchange) override;
    void read(std::size_t index, const ipu_exchange::ExchangeTransfer& transfer,
              std::span<std::uint8_t> bytes) override;

  private:
    FaultInjector& faults_;
    const std::vector<TileMemory>& tiles_;
    // Whether the trigger fired on each transfer of the phase.
    std::vector<bool> fired_;
};

}  // namespace ipu_sim
