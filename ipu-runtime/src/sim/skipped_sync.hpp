#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "exchange_fault.hpp"

namespace ipu_sim {

// The sync site: a tile that sends in a superstep with compute starts its exchange
// before its compute phase has ended, so that its sends, to tiles and to the host,
// read its memory as it was before the compute. The trigger is asked once for every
// tile that sends in such a superstep, in tile order, before the compute phase.
// Activated when a send reads other bytes than the tile holds after its compute.
class SkippedSync final : public ExchangeFault {
  public:
    SkippedSync(FaultInjector& faults, const std::vector<TileMemory>& tiles)
        : faults_(faults), tiles_(tiles) {}

    void before_compute(const Superstep& step) override;
    void read_for_host(std::size_t index, const HostSend& send,
                       std::span<std::uint8_t> bytes) override;
    void read(std::size_t index, const ipu_exchange::ExchangeTransfer& transfer,
              std::span<std::uint8_t> bytes) override;

  private:
    // Per send of the superstep: its source as it was before the compute phase, when
    // its tile skipped the sync.
    using StaleSources = std::vector<std::optional<std::vector<std::uint8_t>>>;

    // Replaces `bytes` with the stale source of the send at `index`, if it has one;
    // true when that changed them.
    static bool send_stale(const StaleSources& stale, std::size_t index,
                           std::span<std::uint8_t> bytes);

    FaultInjector& faults_;
    const std::vector<TileMemory>& tiles_;
    // Both empty when no tile of the superstep skipped the sync.
    StaleSources transfers_;
    StaleSources host_sends_;
};

}  // namespace ipu_sim
