/*
 * Lets the h2d-route and d2h-route faults bend a host packet's route before the link delivers or
 * reads it. Both entries go through route, which rebuilds the tile's route fields and corrupts the
 * configured field when the trigger fires. It then maps the fields back to a tile, or fails when
 * they reach none. The H2D side reports a misdelivery only when bytes would change. The D2H side
 * reads from the other tile and passes both results to check_d2h.
 */
#include "faulty_route.hpp"

#include "ipu_sim/host_route.hpp"
#include "ipu_try/try.hpp"

namespace ipu_sim {
namespace {

// Returns a reference so the caller can corrupt the field in place; Lane also covers any unlisted
// value.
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

}  // namespace

std::expected<std::uint16_t, CardError> FaultyRoute::route(FaultSite site, std::uint16_t tile) {
    const FaultSpec* fault = faults().at(site);
    // The link has checked the route of every packet it routes.
    ipu_card::TileRoute fields = *ipu_card::route_to_tile(tile);
    // A fault restricted to a field value skips non-matching packets before fires is asked, so
    // they are not counted as trigger events.
    if (fault == nullptr || (fault->value && field_of(fields, fault->field) != *fault->value) ||
        !faults().fires(site, tile)) {
        return tile;
    }
    std::uint8_t& field = field_of(fields, fault->field);
    // The corrupted value is narrowed back to the field's 8 bits.
    field = static_cast<std::uint8_t>(faults().corrupt_value(field));
    const auto destination = route_destination(fields);
    // Fields that map to no tile fail the packet with a host-packet error naming the intended
    // tile, and that counts as activation.
    if (!destination) {
        faults().changed("packet for tile " + std::to_string(tile) + " reached no tile");
        return std::unexpected(CardError::HostPacket{tile});
    }
    return *destination;
}

std::expected<std::uint16_t, CardError> FaultyRoute::route_h2d(
    std::uint16_t tile, std::uint32_t address, std::span<const std::uint8_t> payload) {
    const auto destination = route(FaultSite::H2dRoute, tile);
    // A reroute is activated when the payload would change bytes at the intended tile, which now
    // misses it, or at the tile that gets it. If both already hold the payload, nothing observable
    // changes.
    if (destination && *destination != tile &&
        (!tiles()[tile].holds(address, payload) ||
         !tiles()[*destination].holds(address, payload))) {
        faults().changed(packet_text("H2D packet", tile, address, payload.size()) +
                         " delivered to tile " + std::to_string(*destination));
    }
    return destination;
}

std::expected<void, CardError> FaultyRoute::read_d2h(std::uint16_t tile, std::uint32_t address,
                                                     std::span<std::uint8_t> out) {
    const auto source = route(FaultSite::D2hRoute, tile);
    IPU_TRY(source);
    // An unchanged route, even after the trigger fired, gives the sound read.
    if (*source == tile) {
        tiles()[tile].read(address, out);
        return {};
    }
    // `held` gets what the intended tile holds and `out` what the rerouted tile returns, and both
    // go to check_d2h.
    std::vector<std::uint8_t> held(out.size());
    tiles()[tile].read(address, held);
    tiles()[*source].read(address, out);
    check_d2h(tile, address, held, out);
    return {};
}

}  // namespace ipu_sim
