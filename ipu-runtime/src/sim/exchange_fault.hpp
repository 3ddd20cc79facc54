#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "card_types.hpp"
#include "fault_injector.hpp"
#include "tile_exchange.hpp"
#include "tile_memory.hpp"

namespace ipu_sim {

// A fault of the exchange: of the sync before it (sync), of the senders' reads
// (exchange-sender), of the receivers' copies (exchange-receiver, multicast), of the
// compiled slots (exchange-timing), of the tiles' sends to host buffers
// (host-buffer), or of the end of a program run (program-end). The program runner and
// the exchange call it at the points below, in this order within a run; by default
// each point leaves the exchange as the sound card moves it, so a fault overrides only
// the points where it breaks the card. Each fault reports its own activation
// (FaultInjector::changed).
class ExchangeFault {
  public:
    virtual ~ExchangeFault() = default;

    // A program run starts: the exchange it lands first, which an earlier run returned
    // before (see ends_before_exchange).
    virtual std::optional<Superstep> take_late_exchange() { return std::nullopt; }

    // The compute phase of `step` is about to run: the tiles hold what they held
    // before it.
    virtual void before_compute(const Superstep& /*step*/) {}

    // The exchange of a run's last superstep `step` is about to move: true when the run
    // returns first, leaving the exchange to take_late_exchange.
    virtual bool ends_before_exchange(const Superstep& /*step*/) { return false; }

    // What host send `index` of the phase, `send`, reads: `bytes`, as its tile holds
    // them when the phase starts.
    virtual void read_for_host(std::size_t /*index*/, const HostSend& /*send*/,
                               std::span<std::uint8_t> /*bytes*/) {}

    // Runs the phase's exchange between tiles; the sound card runs it at the compiled
    // slots. A fault draws its events of the phase here, before any byte moves.
    virtual void run(TileExchange& exchange) { exchange.run(exchange.compiled_starts()); }

    // What transfer `index`, `transfer`, reads at its start: `bytes`, as its sender
    // holds them.
    virtual void read(std::size_t /*index*/, const ipu_exchange::ExchangeTransfer& /*transfer*/,
                      std::span<std::uint8_t> /*bytes*/) {}

    // Copy `index`, `copy`, arrives with `bytes`: lands it and returns true, or returns
    // false to have the exchange write `bytes` where the copy lands.
    virtual bool land(std::size_t /*index*/, const ExchangeCopy& /*copy*/,
                      std::span<const std::uint8_t> /*bytes*/) {
        return false;
    }

    // A host send arrives at its buffer with `bytes`: delivers them and returns true,
    // or returns false to have the exchange copy `bytes` (as the fault may have
    // changed them) into the buffer.
    virtual bool deliver(const HostSend& /*send*/, std::span<std::uint8_t> /*bytes*/) {
        return false;
    }
};

// "tile T address A", as the reports of the exchange's faults name a place.
std::string tile_address_text(std::uint16_t tile, std::uint32_t address);

}  // namespace ipu_sim
