/*
 * Draws random ipu_sim fault specs from a seeded ScenarioGenerator. draw_fault first picks a site
 * and a kind valid for that site, then fills in only the fields that fault uses: route field, bit,
 * cycles, tile and trigger. draw_faults calls it count times on a single generator, so the same
 * count and seed give the same list.
 */
#include "ipu_fault_coverage/fault_sample.hpp"

#include <array>

#include "ipu_exchange/topology.hpp"

namespace ipu_fault_coverage {

namespace {

// A uniform pick from `choices`.
template <typename T>
T pick(ipu_random::ScenarioGenerator& generator, std::span<const T> choices) {
    return choices[generator.below(static_cast<std::uint32_t>(choices.size()))];
}

}  // namespace

ipu_sim::FaultSpec draw_fault(ipu_random::ScenarioGenerator& generator) {
    // The order of the draws is part of reproducibility: adding, removing or reordering a draw
    // here changes every later fault for a given seed.
    const ipu_sim::FaultSite site = pick(generator, ipu_sim::all_fault_sites());
    ipu_sim::FaultSpec fault{.site = site, .kind = pick(generator, ipu_sim::kinds_of(site))};
    if (ipu_sim::is_route_site(site)) {
        fault.field = pick(generator, ipu_sim::all_route_fields());
    }
    if (const auto range = ipu_sim::bit_range(fault)) {
        // The bit lies between low and high inclusive, so a range of 4 to 7 adds below(4) to 4.
        fault.bit = range->low + generator.below(range->high - range->low + 1);
    }
    if (ipu_sim::uses_cycles(fault)) {
        fault.cycles = 1 + generator.below(256);
    }
    // A per-tile site gets a single tile only when below(4) returns 0. Otherwise tile keeps its
    // default.
    if (ipu_sim::is_per_tile_site(site) && generator.below(4) == 0) {
        fault.tile = static_cast<std::uint16_t>(generator.below(ipu_exchange::c600_tile_count));
    }
    if (generator.below(2) == 1) {
        // When below(2) returns 1, the trigger takes one rate from these four and its own seed.
        // Otherwise the trigger keeps its default.
        constexpr std::array<std::uint32_t, 4> rates{2, 4, 16, 64};
        fault.trigger.one_in = pick(generator, std::span<const std::uint32_t>(rates));
        fault.trigger.seed = generator.next_u32();
    }
    return fault;
}

std::vector<ipu_sim::FaultSpec> draw_faults(std::uint32_t count, std::uint64_t seed) {
    auto generator = ipu_random::ScenarioGenerator::from_seed(seed);
    std::vector<ipu_sim::FaultSpec> faults;
    faults.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        faults.push_back(draw_fault(generator));
    }
    return faults;
}

}  // namespace ipu_fault_coverage
