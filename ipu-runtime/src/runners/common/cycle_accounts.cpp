/*
 * Cross-checks the card's cycle bookkeeping for every logical tile. Each tile's counters must add
 * up to the device cycle. Where the card records steps, they must run back to back from cycle 0 to
 * the device cycle, each lasting at least one cycle. Their durations, summed by kind, must equal
 * the tile's counters. The first disagreement found comes back as a failure naming the tile and
 * both figures.
 */
#include "ipu_runner/cycle_accounts.hpp"

#include <string>

#include "ipu_exchange/topology.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_runner/tile_place.hpp"

namespace ipu_runner {
namespace {

std::unexpected<RunnerFailure> disagreement(std::uint16_t logical, const std::string& what) {
    return std::unexpected(
        RunnerFailure(ExitStatus::failed, "cycle accounts: " + tile_place(logical) + ": " + what));
}

// Idle, and any value outside the three named kinds, count toward the idle total.
std::uint64_t& total_of(ipu_card::TileCycles& totals, ipu_card::StepKind kind) {
    switch (kind) {
        case ipu_card::StepKind::Compute:
            return totals.compute;
        case ipu_card::StepKind::Exchange:
            return totals.exchange;
        case ipu_card::StepKind::Synchronization:
            return totals.sync;
        case ipu_card::StepKind::Idle:
            break;
    }
    return totals.idle;
}

DeviceStep check_records(const ipu_card::Card& card, std::uint16_t logical,
                         std::uint16_t physical) {
    const auto steps = card.steps(physical);
    ipu_card::TileCycles summed;
    // Starting at 0 means the first step must start at cycle 0.
    std::uint64_t cycle = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ipu_card::StepRecord& step = steps[i];
        const std::string name = "step " + std::to_string(i);
        // Steps [0,10) then [10,25) pass; a step starting at 12 after one that ended at 10 fails
        // here.
        if (step.start_cycle != cycle) {
            return disagreement(
                logical, name + " starts at cycle " + std::to_string(step.start_cycle) +
                             ", not where the one before it ended, " + std::to_string(cycle));
        }
        if (step.end_cycle <= step.start_cycle) {
            return disagreement(logical, name + " ends at cycle " + std::to_string(step.end_cycle) +
                                             ", not after its start " +
                                             std::to_string(step.start_cycle));
        }
        total_of(summed, step.kind) += step.end_cycle - step.start_cycle;
        cycle = step.end_cycle;
    }
    // The last step must end exactly at the device's current cycle, so no time goes unrecorded at
    // the end.
    if (cycle != card.cycle()) {
        return disagreement(logical, "its steps end at cycle " + std::to_string(cycle) +
                                         ", the device's runs at " + std::to_string(card.cycle()));
    }
    if (summed != card.tile_cycles(physical)) {
        const ipu_card::TileCycles counted = card.tile_cycles(physical);
        return disagreement(
            logical, "its steps add up to compute " + std::to_string(summed.compute) +
                         ", exchange " + std::to_string(summed.exchange) + ", sync " +
                         std::to_string(summed.sync) + ", idle " + std::to_string(summed.idle) +
                         "; its counters say " + std::to_string(counted.compute) + ", " +
                         std::to_string(counted.exchange) + ", " + std::to_string(counted.sync) +
                         ", " + std::to_string(counted.idle));
    }
    return {};
}

}  // namespace

DeviceStep check_cycle_accounts(const ipu_card::Card& card) {
    // Step records are checked only when the device has run and the card keeps them; the counter
    // check applies to every tile regardless.
    const bool records = card.cycle() > 0 && card.records_steps();
    for (std::uint16_t logical = 0; logical < ipu_exchange::c600_tile_count; ++logical) {
        // Records and counters are kept per physical tile, while failures name the logical tile.
        const std::uint16_t physical = physical_tile(logical);
        const std::uint64_t counted = card.tile_cycles(physical).total();
        if (counted != card.cycle()) {
            return disagreement(logical, "its cycle counters add up to " + std::to_string(counted) +
                                             ", the device's runs to " +
                                             std::to_string(card.cycle()));
        }
        if (records) {
            if (auto checked = check_records(card, logical, physical); !checked) {
                return checked;
            }
        }
    }
    return {};
}

}  // namespace ipu_runner
