/*
 * Breaks exchange copies at the receiver and multicast sites in passes around the base exchange
 * run. plan() draws a fate for every copy before any byte moves and may redirect lands_on. The
 * base run then calls land() for each copy, which applies that fate. Finally land_duplicates()
 * writes the duplicated copies to their second tile. fates_ is indexed in the same order as
 * exchange.copies(), so plan() must run before the base run in each phase. land() returns true for
 * fates it handled itself (corrupted, lost, wrapped) and false where the copy is left to land as
 * usual.
 */
#include "faulty_copies.hpp"

#include "address_wrap.hpp"
#include "ipu_exchange/topology.hpp"

namespace ipu_sim {
namespace {

// The tile with the next physical number, where a misrouted copy lands.
std::uint16_t next_tile(std::uint16_t tile) {
    // The count wraps, so the last tile's next tile is tile 0.
    return static_cast<std::uint16_t>((tile + 1) % ipu_exchange::c600_tile_count);
}

}  // namespace

void FaultyCopies::run(TileExchange& exchange) {
    plan(exchange);
    ExchangeFault::run(exchange);
    land_duplicates();
}

void FaultyCopies::plan(TileExchange& exchange) {
    // transfers_ keeps a view of the phase's transfers for copy_text. Copies are numbered through
    // the receivers of every transfer in turn, and c tracks that number.
    transfers_ = exchange.transfers();
    fates_.clear();
    const std::span<ExchangeCopy> copies = exchange.copies();
    std::size_t c = 0;
    for (const ipu_exchange::TimedTransfer& timed : transfers_) {
        const auto& receivers = timed.transfer.receivers;
        for (std::size_t r = 0; r < receivers.size(); ++r, ++c) {
            // The receiver site is asked for every copy, the multicast site only for copies of a
            // transfer with more than one receiver. Only one fault is configured, so at most one
            // of the two sites can fire for a given copy.
            Fate fate = receiver_fate(copies[c]);
            if (receivers.size() > 1 &&
                faults_.fires(FaultSite::Multicast, copies[c].receiver.tile)) {
                fate = multicast_fate(copies[c], receivers, r);
            }
            fates_.push_back(fate);
        }
    }
}

FaultyCopies::Fate FaultyCopies::receiver_fate(ExchangeCopy& copy) {
    if (!faults_.fires(FaultSite::ExchangeReceiver, copy.receiver.tile)) {
        return Fate::Sound;
    }
    // Any kind not listed is treated as a bit corruption, applied when the copy lands.
    switch (faults_.at(FaultSite::ExchangeReceiver)->kind) {
        case FaultKind::Drop:
            return Fate::Lost;
        case FaultKind::Wrap:
            return Fate::Wrapped;
        case FaultKind::Misroute:
            // A misroute changes only where the copy lands; its fate stays Sound, and land()
            // reports the move.
            copy.lands_on = next_tile(copy.lands_on);
            return Fate::Sound;
        case FaultKind::Duplicate:
            return Fate::Duplicated;
        default:
            return Fate::Corrupted;
    }
}

FaultyCopies::Fate FaultyCopies::multicast_fate(
    ExchangeCopy& copy, std::span<const ipu_exchange::ExchangeReceiver> receivers,
    std::size_t receiver) {
    if (faults_.at(FaultSite::Multicast)->kind == FaultKind::Drop) {
        return Fate::Lost;
    }
    // Draws among the other receivers: a draw at or past this receiver's index is shifted up by
    // one. With 3 receivers and receiver 1, draws 0 and 1 pick receivers 0 and 2.
    const std::size_t other = faults_.choose(static_cast<std::uint32_t>(receivers.size() - 1));
    copy.lands_on = receivers[other + (other >= receiver ? 1 : 0)].tile;
    return Fate::Sound;
}

bool FaultyCopies::land(std::size_t index, const ExchangeCopy& copy,
                        std::span<const std::uint8_t> bytes) {
    const std::uint32_t address = copy.receiver.address;
    TileMemory& memory = tiles_[copy.receiver.tile];
    switch (fates_[index]) {
        case Fate::Corrupted:
            // Corrupts a reused copy of the bytes, leaving the sender's bytes as sent; the result
            // is written even when nothing changed.
            corrupted_.assign(bytes.begin(), bytes.end());
            if (faults_.corrupt_words(corrupted_)) {
                faults_.changed(copy_text(copy) + " arrived corrupted");
            }
            memory.write(address, corrupted_);
            return true;
        case Fate::Lost:
            // A lost copy writes nothing, and it counts as a change only when the receiver does
            // not already hold those bytes.
            if (!memory.holds(address, bytes)) {
                faults_.changed(copy_text(copy) + " was lost");
            }
            return true;
        case Fate::Wrapped:
            // write_wrapped gets both a check and a write over the receiver's memory, and its
            // result decides whether a change is reported.
            if (write_wrapped(
                    address, bytes, faults_.at(FaultSite::ExchangeReceiver)->bit,
                    [&](std::uint32_t at, auto part) { return memory.holds(at, part); },
                    [&](std::uint32_t at, auto part) { memory.write(at, part); })) {
                faults_.changed(copy_text(copy) + " landed at a wrapped address");
            }
            return true;
        case Fate::Duplicated:
            // The duplicate keeps its own copy of the bytes for later. Returning false lets the
            // copy also land on its own receiver as usual.
            duplicates_.push_back({next_tile(copy.receiver.tile), address,
                                   std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                                   copy_text(copy)});
            return false;
        case Fate::Sound:
            break;
    }
    // For a Sound copy that landed elsewhere (misrouted or redirected within a multicast), a
    // change is reported when the intended tile lacks the bytes or the landing tile did not
    // already hold them.
    if (copy.lands_on != copy.receiver.tile &&
        (!memory.holds(address, bytes) || !tiles_[copy.lands_on].holds(address, bytes))) {
        faults_.changed(copy_text(copy) + " landed on tile " + std::to_string(copy.lands_on));
    }
    return false;
}

// A duplicated copy lands on its second tile once the phase's own copies have, so
// that none of them covers it.
void FaultyCopies::land_duplicates() {
    for (const Duplicate& duplicate : duplicates_) {
        TileMemory& memory = tiles_[duplicate.tile];
        // The check happens before the write, so a tile that already held the same bytes reports
        // nothing; the list is then cleared for the next phase.
        if (!memory.holds(duplicate.address, duplicate.bytes)) {
            faults_.changed(duplicate.what + " landed on tile " + std::to_string(duplicate.tile) +
                            " too");
        }
        memory.write(duplicate.address, duplicate.bytes);
    }
    duplicates_.clear();
}

std::string FaultyCopies::copy_text(const ExchangeCopy& copy) const {
    return "copy from tile " + std::to_string(transfers_[copy.transfer].transfer.sender) + " to " +
           tile_address_text(copy.receiver.tile, copy.receiver.address);
}

}  // namespace ipu_sim
