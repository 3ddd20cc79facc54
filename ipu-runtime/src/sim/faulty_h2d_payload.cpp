/*
 * Applies the h2d-payload fault to host-to-device packets as they are sent to the queue. A packet
 * may be dropped, corrupted, written at a wrapped address, held until after the next program run,
 * replayed after it, or held back so the next packet overtakes it. State carries across calls:
 * reordered_ holds at most one packet until the next send() or before() lands it, and
 * after_program() empties after_next_program_ and replays_. Each report depends on changes(),
 * which compares against the tile's current SRAM.
 */
#include "faulty_h2d_payload.hpp"

#include <algorithm>
#include <utility>

#include "address_wrap.hpp"
#include "ipu_text/hex_text.hpp"

namespace ipu_sim {

void FaultyH2dPayload::send(HostPacket packet, std::uint16_t tile, PacketQueue& queue) {
    if (reordered_) {
        // The held packet lands after this one is issued, so this later packet overtakes it; the
        // trigger is not asked for this packet.
        const HostPacket overtaken = *std::exchange(reordered_, std::nullopt);
        note_overtaken(overtaken, packet);
        queue.issue(std::move(packet));
        queue.land_or_keep(overtaken);
        return;
    }
    if (!faults().fires(FaultSite::H2dPayload, tile)) {
        queue.issue(std::move(packet));
        return;
    }
    const FaultSpec& fault = *faults().at(FaultSite::H2dPayload);
    const std::string what = packet_text("H2D packet", tile, packet.address, packet.payload.size());
    switch (fault.kind) {
        case FaultKind::Drop:
            // Dropping is reported only if the packet would have changed SRAM.
            if (changes(packet)) {
                faults().changed(what + " dropped");
            }
            return;
        case FaultKind::Duplicate:
            // Duplicate issues the packet now and keeps a copy for after_program(); no change is
            // reported until then.
            replays_.push_back(packet);
            break;
        case FaultKind::Delay:
            if (changes(packet)) {
                faults().changed(what + " held until after the next program run");
            }
            after_next_program_.push_back(std::move(packet));
            return;
        case FaultKind::Reorder:
            reordered_ = std::move(packet);
            return;
        case FaultKind::Wrap: {
            const std::uint32_t address = wrapped_address(packet.address, fault.bit);
            // Reported when the wrap moves the address and either the packet would change its
            // intended bytes or the wrapped place does not already hold the payload.
            if (address != packet.address &&
                (changes(packet) || !tiles()[packet.tile].holds(address, packet.payload))) {
                faults().changed(what + " landed at " + ipu_text::hex_text(address));
            }
            packet.address = address;
            break;
        }
        default:
            if (faults().corrupt_words(packet.payload)) {
                faults().changed(what + " corrupted in flight");
            }
            break;
    }
    queue.issue(std::move(packet));
}

void FaultyH2dPayload::after_program(PacketQueue& queue) {
    // Delayed packets land first, then replays; std::exchange empties each list before its packets
    // land.
    for (const HostPacket& packet : std::exchange(after_next_program_, {})) {
        queue.land(packet);
    }
    for (const HostPacket& packet : std::exchange(replays_, {})) {
        if (changes(packet)) {
            faults().changed(
                packet_text("H2D packet", packet.tile, packet.address, packet.payload.size()) +
                " landed again after a program run");
        }
        queue.land(packet);
    }
}

void FaultyH2dPayload::before(Next /*next*/, PacketQueue& queue) {
    // A packet still held for reordering lands here when no later packet was sent before the next
    // step.
    if (reordered_) {
        queue.land_or_keep(*std::exchange(reordered_, std::nullopt));
    }
}

// Landing `overtaken` after `later` changes bytes only where the two overlap and
// differ there.
void FaultyH2dPayload::note_overtaken(const HostPacket& overtaken, const HostPacket& later) {
    if (overtaken.tile != later.tile) {
        return;
    }
    // The overlap of the two byte ranges: packets at 0x100 and 0x104, each 8 bytes long, overlap
    // from 0x104 up to 0x108. Only a differing byte in that range counts, and the first one found
    // ends the check.
    const std::uint64_t begin = std::max(overtaken.address, later.address);
    const std::uint64_t end = std::min(overtaken.address + overtaken.payload.size(),
                                       later.address + later.payload.size());
    for (std::uint64_t at = begin; at < end; ++at) {
        if (overtaken.payload[at - overtaken.address] != later.payload[at - later.address]) {
            faults().changed(packet_text("H2D packet", overtaken.tile, overtaken.address,
                                         overtaken.payload.size()) +
                             " landed after a later packet over the same bytes");
            return;
        }
    }
}

// Whether landing `packet` now would change its tile's SRAM.
bool FaultyH2dPayload::changes(const HostPacket& packet) const {
    return !tiles()[packet.tile].holds(packet.address, packet.payload);
}

}  // namespace ipu_sim
