/*
 * Applies the exchange-sender fault to the reads of a phase's transfers. run asks the trigger for
 * every transfer up front, in schedule order, and stores the answers in fired_ before the base run
 * moves any byte. read then looks up its transfer's answer by index. This means read relies on run
 * having filled fired_ for the same phase, with matching indices.
 */
#include "faulty_sender.hpp"

#include <algorithm>

#include "address_wrap.hpp"

namespace ipu_sim {

void FaultySender::run(TileExchange& exchange) {
    // Clearing keeps fired_ indexed by this phase's transfers only.
    fired_.clear();
    for (const ipu_exchange::TimedTransfer& timed : exchange.transfers()) {
        fired_.push_back(faults_.fires(FaultSite::ExchangeSender, timed.transfer.sender));
    }
    ExchangeFault::run(exchange);
}

void FaultySender::read(std::size_t index, const ipu_exchange::ExchangeTransfer& transfer,
                        std::span<std::uint8_t> bytes) {
    if (!fired_[index]) {
        return;
    }
    const std::string what = tile_address_text(transfer.sender, transfer.source_address);
    const FaultSpec& fault = *faults_.at(FaultSite::ExchangeSender);
    // Non-wrap kinds corrupt the sender's bytes in place.
    if (fault.kind != FaultKind::Wrap) {
        if (faults_.corrupt_words(bytes)) {
            faults_.changed(what + " sent corrupted bytes");
        }
        return;
    }
    // Keeps the sound bytes so they can be compared after `bytes` is overwritten.
    const std::vector<std::uint8_t> sound(bytes.begin(), bytes.end());
    const TileMemory& memory = tiles_[transfer.sender];
    // Each wrapped piece gives an offset within `bytes`, a wrapped source address and a length,
    // and is read straight from the sender's memory.
    for_each_wrapped(transfer.source_address, transfer.length, fault.bit,
                     [&](std::uint32_t offset, std::uint32_t address, std::uint32_t length) {
                         memory.read(address, bytes.subspan(offset, length));
                     });
    if (!std::equal(sound.begin(), sound.end(), bytes.begin())) {
        faults_.changed(what + " sent from a wrapped source address");
    }
}

}  // namespace ipu_sim
