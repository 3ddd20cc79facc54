#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ipu_fault_coverage/coverage_tally.hpp"

namespace ipu_fault_coverage {

// What the suite is held to on a sample of faults.
inline constexpr double overall_coverage_goal = 0.95;
inline constexpr double site_coverage_goal = 0.90;
inline constexpr double localization_goal = 0.90;
// What it is held to on card defects drawn over the whole card: the share caught,
// and for stuck SRAM cells the share named by tile and address too.
inline constexpr double sram_cell_caught_goal = 0.995;
inline constexpr double sram_cell_named_goal = 0.95;
inline constexpr double defect_caught_goal = 0.99;

// What a goal is about: what the suite catches and says, or how its runners end.
enum class GoalKind { detection, runners };

// One goal, as met or not, in a sentence ("coverage 97.5% overall, at least 95%").
struct GoalVerdict {
    std::string text;
    bool met;
    GoalKind kind;
};

// The goals, judged on `tally` and `defects`: overall coverage, each site's
// coverage (one verdict for all sites, naming the lowest), localization, and for
// each kind of card defect drawn the share caught (and named, for SRAM cells)
// (detection); and that every runner ended by its own checks under every fault
// (runners).
std::vector<GoalVerdict> judge_goals(const CoverageTally& tally, const DefectTally& defects);

// How a sample, or one shard of it, ran: how many suites at a time, and how long
// its runs took.
struct RunTiming {
    unsigned jobs;
    double seconds;
};

// How the sample was taken, for the report's first lines.
struct SampleDescription {
    std::uint32_t faults;
    // Card defects drawn of each kind.
    std::uint32_t defects;
    std::uint64_t seed;
    // How it ran: one timing when it ran whole, one per shard, in shard order, when
    // it was merged from shards.
    std::vector<RunTiming> timings;
    // The suite a user runs to reproduce a fault (its path in this build).
    std::string suite;
};

// The whole report, as Markdown: the sample, how it ran, the counts overall, per
// site and per kind, how the caught faults were caught, localization, the card
// defects caught and named per kind (when any were drawn), the goals, then every
// survivor, every caught fault whose place went unnamed, every fault caught
// without being activated, every fault under which a runner did not end by its own
// checks, and every card defect not caught or not named, each with the command
// that reproduces it.
//
// How it ran (suites at a time, seconds, shards) stands on one line of its own,
// the one that starts with "Ran ": every other line depends only on the sample and
// what its runs showed, so a sample run whole and the same sample merged from
// shards give reports that differ in that line alone.
std::string coverage_report(const CoverageTally& tally, const DefectTally& defects,
                            const SampleDescription& sample);

}  // namespace ipu_fault_coverage
