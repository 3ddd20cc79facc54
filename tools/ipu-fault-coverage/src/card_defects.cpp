/*
 * Draws card defects over the whole C600 card: for each of four kinds in a fixed order, `count`
 * faults from one generator seeded with `seed`. Each defect is either a stuck-at fault on one
 * tile's SRAM bit, exchange port bit or integer-unit bit, or a flip of one bit of one host route
 * field value. The same seed and count always give the same list, all of one kind before the next.
 */
#include "ipu_fault_coverage/card_defects.hpp"

#include <array>
#include <set>

#include "ipu_card/host_route.hpp"
#include "ipu_exchange/c600_sram.hpp"
#include "ipu_exchange/topology.hpp"
#include "ipu_random/scenario_generator.hpp"

namespace ipu_fault_coverage {
namespace {

using ipu_random::ScenarioGenerator;
using ipu_sim::FaultKind;
using ipu_sim::FaultSite;
using ipu_sim::FaultSpec;

// This order sets both the order of the drawn list and which generator draws each kind uses, so
// reordering it changes every sample drawn from a given seed.
constexpr std::array<DefectKind, 4> kinds{DefectKind::sram_cell, DefectKind::exchange_port,
                                          DefectKind::integer_unit, DefectKind::host_route_value};

FaultKind stuck_kind(ScenarioGenerator& generator) {
    return generator.below(2) == 0 ? FaultKind::StuckAt0 : FaultKind::StuckAt1;
}

std::uint16_t any_tile(ScenarioGenerator& generator) {
    return static_cast<std::uint16_t>(generator.below(ipu_exchange::c600_tile_count));
}

// The values each route field holds on some C600 tile, in ascending order.
std::vector<std::uint32_t> field_values(ipu_sim::RouteField field) {
    // A set drops repeated values and sorts them, so each value is drawn equally often however
    // many tiles share it.
    std::set<std::uint32_t> values;
    for (std::uint16_t tile = 0; tile < ipu_exchange::c600_tile_count; ++tile) {
        const ipu_card::TileRoute route = *ipu_card::route_to_tile(tile);
        // Any field other than row or column is read as the lane.
        values.insert(field == ipu_sim::RouteField::Row      ? route.row
                      : field == ipu_sim::RouteField::Column ? route.column
                                                             : route.lane);
    }
    return {values.begin(), values.end()};
}

FaultSpec draw_route_value(ScenarioGenerator& generator) {
    const auto fields = ipu_sim::all_route_fields();
    FaultSpec fault{.site = generator.below(2) == 0 ? FaultSite::H2dRoute : FaultSite::D2hRoute,
                    .kind = FaultKind::Flip,
                    .field = fields[generator.below(static_cast<std::uint32_t>(fields.size()))]};
    const std::vector<std::uint32_t> values = field_values(fault.field);
    // The value comes from those some tile's route holds, so the flip acts on a value in use.
    fault.value = values[generator.below(static_cast<std::uint32_t>(values.size()))];
    const ipu_sim::BitRange bits = *ipu_sim::bit_range(fault);
    // The bit is uniform over bit_range's low to high inclusive: low 2, high 5 draws below(4),
    // giving 2 to 5.
    fault.bit = bits.low + generator.below(bits.high - bits.low + 1);
    return fault;
}

// Draws happen in a fixed order, through locals or braced initializers, which evaluate left to
// right, so the same generator state gives the same defect.
FaultSpec draw_fault_of(DefectKind kind, ScenarioGenerator& generator) {
    switch (kind) {
        case DefectKind::sram_cell: {
            const FaultKind stuck = stuck_kind(generator);
            const std::uint16_t tile = any_tile(generator);
            const std::uint32_t address = generator.below(ipu_exchange::c600_tile_sram_bytes);
            return {.site = FaultSite::SramStorage,
                    .kind = stuck,
                    .bit = generator.below(8),
                    .tile = tile,
                    .address = address};
        }
        case DefectKind::exchange_port: {
            const FaultSite side =
                generator.below(2) == 0 ? FaultSite::ExchangeSender : FaultSite::ExchangeReceiver;
            const FaultKind stuck = stuck_kind(generator);
            const std::uint32_t bit = generator.below(32);
            return {.site = side, .kind = stuck, .bit = bit, .tile = any_tile(generator)};
        }
        case DefectKind::integer_unit: {
            const FaultKind stuck = stuck_kind(generator);
            const std::uint32_t bit = generator.below(32);
            return {.site = FaultSite::ComputeU32,
                    .kind = stuck,
                    .bit = bit,
                    .tile = any_tile(generator)};
        }
        // Breaking to the final return keeps every path of the function returning a fault.
        case DefectKind::host_route_value:
            break;
    }
    return draw_route_value(generator);
}

}  // namespace

std::string_view defect_name(DefectKind kind) {
    switch (kind) {
        case DefectKind::sram_cell:
            return "stuck SRAM cell";
        case DefectKind::exchange_port:
            return "exchange port of one tile";
        case DefectKind::integer_unit:
            return "32-bit integer unit of one tile";
        case DefectKind::host_route_value:
            // Breaking to the final return gives the route defect its name and keeps every path
            // returning.
            break;
    }
    return "host route field value";
}

std::vector<CardDefect> draw_defects(std::uint32_t count, std::uint64_t seed) {
    auto generator = ScenarioGenerator::from_seed(seed);
    std::vector<CardDefect> defects;
    // The count is widened before the multiply, so up to max_defects times four cannot overflow.
    defects.reserve(std::size_t{count} * kinds.size());
    for (const DefectKind kind : kinds) {
        // One generator serves all kinds, so each later kind's draws depend on how many earlier
        // kinds took.
        for (std::uint32_t i = 0; i < count; ++i) {
            defects.push_back({kind, draw_fault_of(kind, generator)});
        }
    }
    return defects;
}

}  // namespace ipu_fault_coverage
