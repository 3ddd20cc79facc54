#include "host_link.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "ipu_sim/device.hpp"
#include "ipu_sim/host_route.hpp"
#include "ipu_text/hex_text.hpp"

namespace ipu_sim {
namespace {

// Host link timing: a fixed cost per packet plus its payload at 16 bytes per ns.
constexpr std::uint64_t packet_overhead_ns = 8;
constexpr std::uint64_t link_bytes_per_ns = 16;

std::uint64_t packet_ns(std::size_t payload) {
    return packet_overhead_ns + (payload + link_bytes_per_ns - 1) / link_bytes_per_ns;
}

std::string describe(const char* what, std::uint16_t tile, std::uint32_t address,
                     std::size_t length) {
    return std::string(what) + " for tile " + std::to_string(tile) + " address " +
           ipu_text::hex_text(address) + " (" + std::to_string(length) + " bytes)";
}

std::uint8_t& field_of(ipu_card::TileRoute& route, RouteField field) {
    switch (field) {
        case RouteField::Row:
            return route.row;
        case RouteField::Column:
            return route.column;
        case RouteField::Lane:
            break;
    }
    return route.lane;
}

std::uint32_t wrapped(std::uint32_t address, std::uint32_t bit) {
    return address & ((std::uint32_t{1} << bit) - 1);
}

}  // namespace

HostLink::HostLink(HostWriteJitter jitter, FaultInjector& faults, std::vector<TileMemory>& tiles)
    : max_delay_ns_(std::uint64_t{jitter.max_us} * 1000),
      jitter_(ipu_scenario::ScenarioGenerator::from_seed(jitter.seed)),
      faults_(faults),
      tiles_(tiles) {}

std::expected<std::uint16_t, CardError> HostLink::route(FaultSite site, std::uint16_t tile) {
    auto fields = ipu_card::route_to_tile(tile);
    if (!fields) {
        return std::unexpected(fields.error());
    }
    const FaultSpec* fault = faults_.at(site);
    if (fault == nullptr || (fault->value && field_of(*fields, fault->field) != *fault->value) ||
        !faults_.fires(site, tile)) {
        return tile;
    }
    std::uint8_t& field = field_of(*fields, fault->field);
    field = static_cast<std::uint8_t>(faults_.corrupt_value(field));
    const auto destination = route_destination(*fields);
    if (!destination) {
        faults_.changed("packet for tile " + std::to_string(tile) + " reached no tile");
        return std::unexpected(CardError::HostPacket{tile});
    }
    return *destination;
}

bool HostLink::differs(std::uint16_t tile, std::uint32_t address,
                       std::span<const std::uint8_t> bytes) const {
    std::vector<std::uint8_t> held(bytes.size());
    tiles_[tile].raw_read(address, held);
    return !std::equal(held.begin(), held.end(), bytes.begin());
}

std::uint64_t HostLink::jitter_delay_ns() {
    return max_delay_ns_ == 0 ? 0 : jitter_.next_u64() % (max_delay_ns_ + 1);
}

std::expected<void, CardError> HostLink::write(std::uint16_t tile, std::uint32_t address,
                                               std::span<const std::uint8_t> data) {
    for (std::size_t done = 0; done < data.size(); done += host_packet_payload_bytes) {
        const auto destination = route(FaultSite::H2dRoute, tile);
        if (!destination) {
            return std::unexpected(destination.error());
        }
        const std::size_t length =
            std::min<std::size_t>(host_packet_payload_bytes, data.size() - done);
        const auto packet_address = static_cast<std::uint32_t>(address + done);
        const auto payload = data.subspan(done, length);
        if (*destination != tile && (differs(tile, packet_address, payload) ||
                                     differs(*destination, packet_address, payload))) {
            faults_.changed(describe("H2D packet", tile, packet_address, length) +
                            " delivered to tile " + std::to_string(*destination));
        }
        now_ns_ += packet_ns(length);
        const std::uint64_t delay = jitter_delay_ns();
        send(Packet{now_ns_ + delay, next_sequence_++, *destination, packet_address,
                    std::vector<std::uint8_t>(payload.begin(), payload.end())},
             tile);
    }
    return {};
}

// The h2d-payload site, then the packet's way to the tile.
void HostLink::send(Packet packet, std::uint16_t intended_tile) {
    // A packet that overtakes a reordered one is not itself eligible.
    if (reordered_ || !faults_.fires(FaultSite::H2dPayload, intended_tile)) {
        issue(std::move(packet));
        return;
    }
    const FaultSpec& fault = *faults_.at(FaultSite::H2dPayload);
    const std::string what =
        describe("H2D packet", intended_tile, packet.address, packet.payload.size());
    switch (fault.kind) {
        case FaultKind::Drop:
            if (differs(packet.tile, packet.address, packet.payload)) {
                faults_.changed(what + " dropped");
            }
            return;
        case FaultKind::Duplicate:
            replays_.push_back(packet);
            break;
        case FaultKind::Delay:
            if (differs(packet.tile, packet.address, packet.payload)) {
                faults_.changed(what + " held until after the next program run");
            }
            after_next_program_.push_back(std::move(packet));
            return;
        case FaultKind::Reorder:
            land_reordered();
            reordered_ = std::move(packet);
            return;
        case FaultKind::Wrap: {
            const std::uint32_t address = wrapped(packet.address, fault.bit);
            if (address != packet.address &&
                (differs(packet.tile, packet.address, packet.payload) ||
                 differs(packet.tile, address, packet.payload))) {
                faults_.changed(what + " landed at " + ipu_text::hex_text(address));
            }
            packet.address = address;
            break;
        }
        default:
            if (faults_.corrupt_words(packet.payload)) {
                faults_.changed(what + " corrupted in flight");
            }
            break;
    }
    issue(std::move(packet));
}

void HostLink::issue(Packet packet) {
    land_due();
    const std::optional<Packet> overtaken = std::exchange(reordered_, std::nullopt);
    if (overtaken) {
        note_overtaken(*overtaken, packet);
    }
    if (faults_.at(FaultSite::ProgramStart) != nullptr) {
        before_next_program_.push_back(std::move(packet));
    } else if (packet.land_ns <= now_ns_) {
        land(packet);
    } else {
        in_flight_.push(std::move(packet));
    }
    if (overtaken) {
        reordered_ = std::move(*overtaken);
        land_reordered();
    }
}

// Landing `overtaken` after `later` changes bytes only where the two overlap and
// differ there.
void HostLink::note_overtaken(const Packet& overtaken, const Packet& later) {
    if (overtaken.tile != later.tile) {
        return;
    }
    const std::uint64_t begin = std::max(overtaken.address, later.address);
    const std::uint64_t end = std::min(overtaken.address + overtaken.payload.size(),
                                       later.address + later.payload.size());
    for (std::uint64_t at = begin; at < end; ++at) {
        if (overtaken.payload[at - overtaken.address] != later.payload[at - later.address]) {
            faults_.changed(describe("H2D packet", overtaken.tile, overtaken.address,
                                     overtaken.payload.size()) +
                            " landed after a later packet over the same bytes");
            return;
        }
    }
}

void HostLink::land(const Packet& packet) {
    tiles_[packet.tile].write(packet.address, packet.payload);
}

void HostLink::land_due() {
    while (!in_flight_.empty() && in_flight_.top().land_ns <= now_ns_) {
        land(in_flight_.top());
        in_flight_.pop();
    }
}

// The packet held back by a reorder lands now (after the packet that overtook
// it, or when the link is next observed).
void HostLink::land_reordered() {
    if (!reordered_) {
        return;
    }
    Packet packet = std::move(*reordered_);
    reordered_.reset();
    if (packet.land_ns > now_ns_) {
        in_flight_.push(std::move(packet));
        return;
    }
    land(packet);
}

void HostLink::land_held_for_program() {
    for (const Packet& packet : std::exchange(before_next_program_, {})) {
        land(packet);
    }
}

void HostLink::read_packet(std::uint16_t tile, std::uint16_t source, std::uint32_t address,
                           std::span<std::uint8_t> out) {
    if (source == tile && faults_.at(FaultSite::D2hPayload) == nullptr) {
        tiles_[source].read(address, out);
        return;
    }
    std::vector<std::uint8_t> sound(out.size());
    tiles_[tile].read(address, sound);
    if (!faults_.fires(FaultSite::D2hPayload, tile)) {
        tiles_[source].read(address, out);
    } else {
        const FaultSpec& fault = *faults_.at(FaultSite::D2hPayload);
        switch (fault.kind) {
            case FaultKind::Drop:
                break;
            case FaultKind::Wrap:
                tiles_[source].read(wrapped(address, fault.bit), out);
                break;
            default:
                tiles_[source].read(address, out);
                faults_.corrupt_words(out);
                break;
        }
    }
    if (!std::equal(sound.begin(), sound.end(), out.begin())) {
        faults_.changed(describe("D2H packet", tile, address, out.size()) +
                        " returned other bytes than the tile holds");
    }
}

std::expected<void, CardError> HostLink::read(std::uint16_t tile, std::uint32_t address,
                                              std::span<std::uint8_t> out) {
    land_reordered();
    land_held_for_program();
    land_due();
    for (std::size_t done = 0; done < out.size(); done += host_packet_payload_bytes) {
        const auto source = route(FaultSite::D2hRoute, tile);
        if (!source) {
            return std::unexpected(source.error());
        }
        const std::size_t length =
            std::min<std::size_t>(host_packet_payload_bytes, out.size() - done);
        now_ns_ += packet_ns(length);
        read_packet(tile, *source, static_cast<std::uint32_t>(address + done),
                    out.subspan(done, length));
    }
    return {};
}

void HostLink::fence() {
    land_reordered();
    while (!in_flight_.empty()) {
        now_ns_ = std::max(now_ns_, in_flight_.top().land_ns);
        land_due();
    }
}

void HostLink::start_program() {
    land_reordered();
    land_due();
    if (before_next_program_.empty()) {
        return;
    }
    if (!faults_.fires(FaultSite::ProgramStart)) {
        land_held_for_program();
        return;
    }
    const bool changes = std::any_of(
        before_next_program_.begin(), before_next_program_.end(),
        [&](const Packet& packet) { return differs(packet.tile, packet.address, packet.payload); });
    if (changes) {
        faults_.changed("program started with " + std::to_string(before_next_program_.size()) +
                        " H2D packets in flight");
    }
}

void HostLink::finish_program(std::uint64_t duration_ns) {
    now_ns_ += duration_ns;
    land_due();
    land_held_for_program();
    for (const Packet& packet : std::exchange(after_next_program_, {})) {
        land(packet);
    }
    for (const Packet& packet : std::exchange(replays_, {})) {
        if (differs(packet.tile, packet.address, packet.payload)) {
            faults_.changed(
                describe("H2D packet", packet.tile, packet.address, packet.payload.size()) +
                " landed again after a program run");
        }
        land(packet);
    }
}

}  // namespace ipu_sim
