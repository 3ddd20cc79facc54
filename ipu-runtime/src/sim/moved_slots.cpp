/*
 * Runs an exchange phase under the exchange-timing fault and reports when shifted slots change
 * what receivers end up holding. moved_starts asks the trigger once per transfer and shifts the
 * chosen starts. Only when those differ from the compiled starts does run snapshot every copy's
 * destination, run the compiled schedule to learn the expected bytes, write the snapshot back and
 * rerun with the shifted starts.
 */
#include "moved_slots.hpp"

#include <algorithm>

namespace ipu_sim {

void MovedSlots::run(TileExchange& exchange) {
    const std::vector<std::uint64_t> starts = moved_starts(exchange);
    const std::vector<std::uint64_t> compiled = exchange.compiled_starts();
    // No slot moved, so one plain run suffices and nothing can be reported.
    if (starts == compiled) {
        exchange.run(starts);
        return;
    }
    const Held before = destinations(exchange);
    exchange.run(compiled);
    const Held expected = destinations(exchange);
    // Puts receivers back as they were, so the moved run starts from the same memory as the
    // compiled one.
    restore(exchange, before);
    exchange.run(starts);
    const Held actual = destinations(exchange);
    for (std::size_t c = 0; c < actual.size(); ++c) {
        if (actual[c] != expected[c]) {
            const ExchangeCopy& copy = exchange.copies()[c];
            faults_.changed("moved exchange slots left wrong bytes at " +
                            tile_address_text(copy.receiver.tile, copy.receiver.address));
            // Only the first differing copy is reported.
            return;
        }
    }
}

std::vector<std::uint64_t> MovedSlots::moved_starts(TileExchange& exchange) {
    std::vector<std::uint64_t> starts;
    starts.reserve(exchange.transfers().size());
    for (const ipu_exchange::TimedTransfer& timed : exchange.transfers()) {
        std::uint64_t start = timed.start_cycle;
        if (faults_.fires(FaultSite::ExchangeTiming, timed.transfer.sender)) {
            const FaultSpec& fault = *faults_.at(FaultSite::ExchangeTiming);
            start = fault.kind == FaultKind::Delay
                        ? start + fault.cycles
                        : start - std::min<std::uint64_t>(start, fault.cycles);
        }
        starts.push_back(start);
    }
    return starts;
}

MovedSlots::Held MovedSlots::destinations(TileExchange& exchange) const {
    Held held;
    for (const ExchangeCopy& copy : exchange.copies()) {
        held.emplace_back(exchange.transfers()[copy.transfer].transfer.length);
        tiles_[copy.receiver.tile].read(copy.receiver.address, held.back());
    }
    return held;
}

void MovedSlots::restore(TileExchange& exchange, const Held& held) {
    const std::span<const ExchangeCopy> copies = exchange.copies();
    for (std::size_t c = 0; c < copies.size(); ++c) {
        tiles_[copies[c].receiver.tile].write(copies[c].receiver.address, held[c]);
    }
}

}  // namespace ipu_sim
