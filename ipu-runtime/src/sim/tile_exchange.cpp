/*
 * Runs one exchange phase over tile memory. The constructor flattens every transfer's receivers
 * into copies, and run hands the sends and copies to the fabric with the given start cycles. The
 * fabric then calls back to read each sender's source and to land each copy. The fault wrapper
 * sees every read and may alter its bytes, and it may take over any landing.
 */
#include "tile_exchange.hpp"

#include "exchange_fabric.hpp"
#include "exchange_fault.hpp"
#include "ipu_exchange/topology.hpp"

namespace ipu_sim {

TileExchange::TileExchange(std::vector<TileMemory>& tiles,
                           std::span<const ipu_exchange::TimedTransfer> transfers,
                           ExchangeFault& wrapper)
    : tiles_(tiles), transfers_(transfers), wrapper_(wrapper) {
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        for (const ipu_exchange::ExchangeReceiver& receiver : transfers[i].transfer.receivers) {
            // Copy indices follow transfer order, then receiver order, and each copy starts out
            // landing on its receiver's tile.
            copies_.push_back({i, receiver, receiver.tile});
        }
    }
}

std::vector<std::uint64_t> TileExchange::compiled_starts() const {
    std::vector<std::uint64_t> starts;
    starts.reserve(transfers_.size());
    for (const ipu_exchange::TimedTransfer& timed : transfers_) {
        starts.push_back(timed.start_cycle);
    }
    return starts;
}

void TileExchange::run(std::span<const std::uint64_t> starts) {
    std::vector<FabricSend> sends;
    sends.reserve(transfers_.size());
    for (std::size_t i = 0; i < transfers_.size(); ++i) {
        // starts must hold one cycle per transfer, in transfer order.
        sends.push_back({transfers_[i].transfer.sender, transfers_[i].transfer.length, starts[i]});
    }
    std::vector<FabricCopy> copies;
    copies.reserve(copies_.size());
    for (const ExchangeCopy& copy : copies_) {
        const std::uint16_t sender = transfers_[copy.transfer].transfer.sender;
        copies.push_back({copy.transfer, copy.lands_on,
                          ipu_exchange::exchange_latency_cycles(sender, copy.lands_on)});
    }
    run_fabric(
        sends, copies,
        {.read = [this](std::size_t i, std::span<std::uint8_t> out) { read(i, out); },
         .land = [this](std::size_t c, std::span<const std::uint8_t> bytes) { land(c, bytes); }});
}

void TileExchange::read(std::size_t transfer, std::span<std::uint8_t> out) {
    const ipu_exchange::ExchangeTransfer& sent = transfers_[transfer].transfer;
    tiles_[sent.sender].read(sent.source_address, out);
    // The wrapper runs after the real read, so it can replace the bytes about to be sent.
    wrapper_.read(transfer, sent, out);
}

void TileExchange::land(std::size_t copy, std::span<const std::uint8_t> bytes) {
    const ExchangeCopy& landing = copies_[copy];
    // A true result means the wrapper handled the landing, and the receiver is left untouched.
    if (!wrapper_.land(copy, landing, bytes)) {
        tiles_[landing.lands_on].write(landing.receiver.address, bytes);
    }
}

}  // namespace ipu_sim
