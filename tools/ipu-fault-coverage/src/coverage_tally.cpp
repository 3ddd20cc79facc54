/*
 * Counts fault and defect outcomes and sorts the notable ones into lists. CoverageTally::add
 * updates the overall, per-site and per-kind counts, then files each outcome as a survivor, caught
 * without activation, or caught and activated. For a caught, activated fault it records the catch
 * kind and whether the first failing case names the fault's place. DefectTally::add does the same
 * for card defects, without any activation test.
 */
#include "ipu_fault_coverage/coverage_tally.hpp"

#include <algorithm>

#include "ipu_fault_coverage/localization.hpp"

namespace ipu_fault_coverage {
namespace {

// Caught counts only for activated faults, so caught <= activated <= drawn always holds.
void count(Counts& counts, const FaultOutcome& outcome) {
    ++counts.drawn;
    if (outcome.activated()) {
        ++counts.activated;
        if (outcome.caught()) {
            ++counts.caught;
        }
    }
}

}  // namespace

double Counts::coverage() const {
    return activated == 0 ? 1.0 : static_cast<double>(caught) / static_cast<double>(activated);
}

double Localization::share() const {
    return tied == 0 ? 1.0 : static_cast<double>(named) / static_cast<double>(tied);
}

void CoverageTally::add(FaultOutcome outcome) {
    // A broken runner is stored as a copy taken before any move below, so the same outcome can
    // also appear as a survivor or in another list.
    if (std::ranges::any_of(outcome.failures, [](const CaseFailure& failure) {
            return failure.how != CatchKind::WrongResult && failure.how != CatchKind::SuiteCheck;
        })) {
        broken_runners_.push_back(outcome);
    }
    count(overall_, outcome);
    count(by_site_[outcome.fault.site], outcome);
    count(by_kind_[outcome.fault.kind], outcome);
    if (!outcome.caught()) {
        if (outcome.activated()) {
            survivors_.push_back(std::move(outcome));
        }
        return;
    }
    // A fault caught without activation is kept out of caught_by and localization.
    if (!outcome.activated()) {
        caught_unactivated_.push_back(std::move(outcome));
        return;
    }
    const CaseFailure& first = outcome.failures.front();
    ++caught_by_[first.how];
    const FaultPlace place = place_of(outcome.fault);
    // A fault not tied to a tile or address bit is counted as caught but leaves localization
    // untouched.
    if (!place.tied()) {
        return;
    }
    ++localization_.tied;
    // Only the first failing case's runner line is checked, even when later cases name the place.
    if (names_place(first.runner_line, place)) {
        ++localization_.named;
    } else {
        unlocalized_.push_back(std::move(outcome));
    }
}

double DefectCounts::caught_share() const {
    return drawn == 0 ? 1.0 : static_cast<double>(caught) / static_cast<double>(drawn);
}

double DefectCounts::named_share() const {
    return drawn == 0 ? 1.0 : static_cast<double>(named) / static_cast<double>(drawn);
}

void DefectTally::add(DefectKind kind, FaultOutcome outcome) {
    DefectCounts& counts = by_kind_[kind];
    ++counts.drawn;
    if (!outcome.caught()) {
        uncaught_.push_back(std::move(outcome));
        return;
    }
    ++counts.caught;
    const std::string& line = outcome.failures.front().runner_line;
    if (!names_place(line, place_of(outcome.fault))) {
        unnamed_.push_back(std::move(outcome));
        return;
    }
    ++counts.named;
    // The bit check runs only after the place was named, so named_with_bit <= named <= caught.
    if (kind == DefectKind::sram_cell && names_data_bit(line, outcome.fault.bit)) {
        ++counts.named_with_bit;
    }
}

}  // namespace ipu_fault_coverage
