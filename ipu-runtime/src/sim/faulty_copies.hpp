#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "exchange_fault.hpp"

namespace ipu_sim {

// The exchange-receiver and multicast sites. One receiver's copy arrives with a bit
// stuck or flipped, is lost, lands at an address that wraps at 2^bit, lands on the
// tile with the next physical number instead (misroute) or on that tile too once the
// phase's own copies have landed (duplicate); one receiver of a multicast misses its
// copy, or it goes to another receiver's tile. The trigger is asked once for every
// copy of a phase (of a multicast, at the multicast site), in copy order, before the
// phase moves any byte. Activated when a copy leaves other bytes than the sound one
// would.
class FaultyCopies final : public ExchangeFault {
  public:
    FaultyCopies(FaultInjector& faults, std::vector<TileMemory>& tiles)
        : faults_(faults), tiles_(tiles) {}

    void run(TileExchange& exchange) override;
    bool land(std::size_t index, const ExchangeCopy& copy,
              std::span<const std::uint8_t> bytes) override;

  private:
    // What becomes of a copy, besides the tile it lands on.
    enum class Fate { Sound, Corrupted, Lost, Wrapped, Duplicated };

    // A duplicated copy that lands on `tile` too once the phase's copies have landed.
    struct Duplicate {
        std::uint16_t tile;
        std::uint32_t address;
        std::vector<std::uint8_t> bytes;
        std::string what;
    };

    // Draws the fate of every copy of the phase, and sends misrouted ones elsewhere.
    void plan(TileExchange& exchange);
    Fate receiver_fate(ExchangeCopy& copy);
    // The fate of a copy to `receiver` of `receivers` that the multicast site fired on.
    Fate multicast_fate(ExchangeCopy& copy,
                        std::span<const ipu_exchange::ExchangeReceiver> receivers,
                        std::size_t receiver);
    void land_duplicates();
    std::string copy_text(const ExchangeCopy& copy) const;

    FaultInjector& faults_;
    std::vector<TileMemory>& tiles_;
    std::span<const ipu_exchange::TimedTransfer> transfers_;
    std::vector<Fate> fates_;
    std::vector<std::uint8_t> corrupted_;
    std::vector<Duplicate> duplicates_;
};

}  // namespace ipu_sim
