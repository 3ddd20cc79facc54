/*
 * Corrupts what the card reports of its profiling: cycle counters, recorded steps and the clock
 * rate, each behind its own trigger site. Each method returns the sound value untouched unless its
 * trigger fires. Counters and the clock are reported as activated only when the result actually
 * differs. A faulted step is reported whatever the change does to it.
 */
#include "faulty_profile.hpp"

#include <string>
#include <utility>

#include "ipu_exchange/topology.hpp"

namespace ipu_sim {

std::uint64_t FaultyProfile::counted(std::uint16_t tile, std::uint64_t counter) {
    if (!faults_.fires(FaultSite::ProfileCounters, tile)) {
        return counter;
    }
    // A stuck bit may already hold its stuck value, leaving the counter unchanged, so activation
    // is decided by comparison.
    const std::uint64_t faulty = faults_.corrupt_value(counter);
    if (faulty != counter) {
        faults_.changed("cycle counter of tile " + std::to_string(tile) + " reads " +
                        std::to_string(faulty) + " instead of " + std::to_string(counter));
    }
    return faulty;
}

std::optional<std::uint16_t> FaultyProfile::filed(std::uint16_t tile, StepRecord& step) {
    if (!faults_.fires(FaultSite::ProfileRecords, tile)) {
        return tile;
    }
    const FaultSpec& fault = *faults_.at(FaultSite::ProfileRecords);
    const std::string what = "a step of tile " + std::to_string(tile);
    switch (fault.kind) {
        case FaultKind::Drop:
            faults_.changed(what + " was not recorded");
            return std::nullopt;
        // Misroute files the step under the next tile number and wraps at the tile count, so the
        // last tile's step goes to tile 0.
        case FaultKind::Misroute: {
            const auto next =
                static_cast<std::uint16_t>((tile + 1) % ipu_exchange::c600_tile_count);
            faults_.changed(what + " was filed under tile " + std::to_string(next));
            return next;
        }
        case FaultKind::Swap:
            std::swap(step.start_cycle, step.end_cycle);
            faults_.changed(what + " was recorded with start and end exchanged");
            return tile;
        case FaultKind::Mislabel:
            // Only Idle turns into Compute; every other kind, Compute or not, turns into Idle.
            step.kind = step.kind == StepKind::Idle ? StepKind::Compute : StepKind::Idle;
            faults_.changed(what + " was recorded as another kind");
            return tile;
        default:
            // Any other kind (delay) shifts both ends by `cycles`, keeping the step's length.
            step.start_cycle += fault.cycles;
            step.end_cycle += fault.cycles;
            faults_.changed(what + " was recorded " + std::to_string(fault.cycles) +
                            " cycles late");
            return tile;
    }
}

std::uint64_t FaultyProfile::reported_clock(std::uint64_t hz) {
    // The clock site is asked without a tile.
    if (!faults_.fires(FaultSite::ProfileClock)) {
        return hz;
    }
    const FaultSpec& fault = *faults_.at(FaultSite::ProfileClock);
    // Drop reports 0 Hz; a clock that already reads 0 then counts as unchanged.
    const std::uint64_t reported = fault.kind == FaultKind::Drop ? 0 : faults_.corrupt_value(hz);
    if (reported != hz) {
        faults_.changed("clock reported as " + std::to_string(reported) + " Hz");
    }
    return reported;
}

}  // namespace ipu_sim
