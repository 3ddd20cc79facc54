#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ipu_exchange/exchange_schedule.hpp"
#include "tile_memory.hpp"

namespace ipu_sim {

class ExchangeFault;

// One receiver's copy of a transfer: where the program sends it, and the tile it
// lands on (the receiver's own, unless a fault sends it elsewhere).
struct ExchangeCopy {
    std::size_t transfer;
    ipu_exchange::ExchangeReceiver receiver;
    std::uint16_t lands_on;
};

// The transfers of one exchange phase between tiles, moved by the fabric over the
// tiles' memories (see run_fabric): each transfer reads its sender's memory at its
// start cycle, each copy lands when its last byte arrives, and streams that share a
// port in one cycle corrupt each other. The exchange's wrapper sees every read and
// may land any copy itself (ExchangeFault::read, ::land); `tiles` and `wrapper`
// outlive this object.
class TileExchange {
  public:
    TileExchange(std::vector<TileMemory>& tiles,
                 std::span<const ipu_exchange::TimedTransfer> transfers, ExchangeFault& wrapper);

    std::span<const ipu_exchange::TimedTransfer> transfers() const { return transfers_; }

    // Every receiver's copy: transfer by transfer, each transfer's receivers in order.
    std::span<ExchangeCopy> copies() { return copies_; }

    // The start cycle the schedule compiled for each transfer.
    std::vector<std::uint64_t> compiled_starts() const;

    // Runs the phase with transfer i starting at cycle starts[i] of the phase; each
    // copy travels to and lands on the tile its lands_on names.
    void run(std::span<const std::uint64_t> starts);

  private:
    void read(std::size_t transfer, std::span<std::uint8_t> out);
    void land(std::size_t copy, std::span<const std::uint8_t> bytes);

    std::vector<TileMemory>& tiles_;
    std::span<const ipu_exchange::TimedTransfer> transfers_;
    ExchangeFault& wrapper_;
    std::vector<ExchangeCopy> copies_;
};

}  // namespace ipu_sim
