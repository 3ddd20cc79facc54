/*
 * Compares a profile report with what the program's timeline and the card's counters say it must
 * be, and returns the first disagreement as one line. check_profile checks the clock, then the
 * tile list, then each logical tile's samples step by step and its per-kind cycle totals. Every
 * check returns a Verdict, which is empty when it agrees. The report is indexed by logical tile,
 * while the timeline and totals are indexed by physical tile, so every lookup goes through
 * ipu_runner::physical_tile. Place formats the tile, and the sample if there is one, that each
 * message names.
 */
#include "profile_check.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <sstream>

#include "ipu_card/cost_table.hpp"
#include "ipu_exchange/topology.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_runner/tile_place.hpp"

namespace ipu_gemm {
namespace {

using ipu_package::CycleSample;
using ipu_package::ProfileStepKind;
using ipu_runner::TimelineStep;
using Verdict = std::optional<std::string>;

// kind_name indexes this by the enum's numeric value, and check_totals sizes its sums from it, so
// the order must follow ProfileStepKind's.
constexpr std::array<std::string_view, 4> kind_names{"exchange", "compute", "synchronization",
                                                     "idle"};

std::string_view kind_name(ProfileStepKind kind) {
    return kind_names[static_cast<std::size_t>(kind)];
}

// The final return is reached only for a value outside the four kinds listed.
std::uint64_t total_of(const ipu_card::TileCycles& totals, ProfileStepKind kind) {
    switch (kind) {
        case ProfileStepKind::Exchange:
            return totals.exchange;
        case ProfileStepKind::Compute:
            return totals.compute;
        case ProfileStepKind::Synchronization:
            return totals.sync;
        case ProfileStepKind::Idle:
            return totals.idle;
    }
    return 0;
}

// "tile 5 (physical 69, row 1 column 5 lane 0)" and, with a sample, ", sample 3 (phase
// 1)".
class Place {
  public:
    explicit Place(std::uint16_t logical) : logical_(logical) {}

    std::string tile() const { return "profile: " + ipu_runner::tile_place(logical_); }
    std::string sample(std::size_t index, const CycleSample& sample) const {
        return tile() + ", sample " + std::to_string(index) + " (phase " +
               std::to_string(sample.step.phase) + ")";
    }

  private:
    std::uint16_t logical_;
};

Verdict check_clock(std::uint64_t clock_hz) {
    // Zero gets its own message, ahead of the general mismatch message.
    if (clock_hz == 0) {
        return "profile: clock_hz is 0";
    }
    if (clock_hz != ipu_card::c600_clock_hz) {
        return "profile: clock_hz " + std::to_string(clock_hz) + ", not the C600's " +
               std::to_string(ipu_card::c600_clock_hz);
    }
    return std::nullopt;
}

// entry_of maps each physical tile to the report entry that names it, with -1 meaning none. The
// first loop refuses out-of-range and repeated tiles. The second loop requires logical tile n to
// be entry n, so a passing list has exactly one entry per tile, in logical order.
Verdict check_tile_list(std::span<const ipu_package::TileProfile> tiles) {
    constexpr std::size_t count = ipu_exchange::c600_tile_count;
    std::vector<int> entry_of(count, -1);
    for (std::size_t entry = 0; entry < tiles.size(); ++entry) {
        const std::uint32_t physical = tiles[entry].physical_tile;
        if (physical >= count) {
            return "profile: entry " + std::to_string(entry) + " names physical tile " +
                   std::to_string(physical) + ", not a C600 tile";
        }
        if (entry_of[physical] >= 0) {
            return "profile: physical tile " + std::to_string(physical) + " listed twice, as " +
                   "entries " + std::to_string(entry_of[physical]) + " and " +
                   std::to_string(entry);
        }
        entry_of[physical] = static_cast<int>(entry);
    }
    for (std::uint16_t logical = 0; logical < count; ++logical) {
        const int entry = entry_of[ipu_runner::physical_tile(logical)];
        if (entry < 0) {
            return Place(logical).tile() + " is missing";
        }
        if (entry != logical) {
            return Place(logical).tile() + " listed as entry " + std::to_string(entry) +
                   ", not in logical order";
        }
    }
    return std::nullopt;
}

std::string step_text(std::string_view kind, std::uint64_t start, std::uint64_t end,
                      std::uint32_t phase, std::string_view kernel) {
    return std::string(kind) + " (" + std::string(kernel) + ") from cycle " +
           std::to_string(start) + " to " + std::to_string(end) + " in phase " +
           std::to_string(phase);
}

// The first field of `sample`, the `index`th of its tile, that is not the
// timeline's `step`, as "field actual, where the program's timeline has expected".
Verdict differing_field(const CycleSample& sample, std::size_t index, const TimelineStep& step) {
    const auto differs = [](std::string_view field, const auto& actual,
                            const auto& expected) -> Verdict {
        if (actual == expected) {
            return std::nullopt;
        }
        std::ostringstream line;
        line << field << " " << actual << ", where the program's timeline has " << expected;
        return line.str();
    };
    const std::string_view kind = ipu_card::step_kind_name(step.kind);
    // Fields are compared in this order and the first that differs is reported. Kinds are compared
    // by name: the sample's through kind_names, the timeline's through ipu_card::step_kind_name,
    // so both tables must spell each kind alike. local_index must equal the sample's position.
    for (Verdict wrong : {differs("kind", kind_name(sample.step.kind), kind),
                          differs("start_cycle", sample.start_cycle, step.start_cycle),
                          differs("end_cycle", sample.end_cycle, step.end_cycle),
                          differs("phase", sample.step.phase, step.phase),
                          differs("kernel", std::string_view(sample.step.kernel), step.kernel),
                          differs("local_index", sample.step.local_index, index)}) {
        if (wrong) {
            return wrong;
        }
    }
    return std::nullopt;
}

// The tile's samples are its timeline's steps, one for one.
Verdict check_steps(const Place& place, std::span<const CycleSample> samples,
                    std::span<const TimelineStep> timeline) {
    // The loop runs to the longer of the two lengths, so a missing sample and an extra sample are
    // both reported at the first index past the shorter list. The size tests come first, so
    // timeline[i] and samples[i] are only read when i is within their bounds.
    for (std::size_t i = 0; i < std::max(samples.size(), timeline.size()); ++i) {
        if (i == samples.size()) {
            const TimelineStep& step = timeline[i];
            return place.tile() + ": sample " + std::to_string(i) +
                   " is missing: the program's timeline has " +
                   step_text(ipu_card::step_kind_name(step.kind), step.start_cycle, step.end_cycle,
                             step.phase, step.kernel);
        }
        const CycleSample& sample = samples[i];
        if (i == timeline.size()) {
            return place.sample(i, sample) + ": " +
                   step_text(kind_name(sample.step.kind), sample.start_cycle, sample.end_cycle,
                             sample.step.phase, sample.step.kernel) +
                   ", after the last step of the program's timeline";
        }
        if (auto wrong = differing_field(sample, i, timeline[i])) {
            return place.sample(i, sample) + ": " + *wrong;
        }
    }
    return std::nullopt;
}

Verdict check_totals(const Place& place, std::span<const CycleSample> samples,
                     const ipu_card::TileCycles& totals) {
    // Sums end_cycle minus start_cycle for each kind. For example, compute samples from 100 to 150
    // and from 200 to 260 add up to 110 cycles, which must equal totals.compute.
    std::array<std::uint64_t, kind_names.size()> cycles{};
    for (const CycleSample& sample : samples) {
        cycles[static_cast<std::size_t>(sample.step.kind)] += sample.end_cycle - sample.start_cycle;
    }
    for (std::size_t kind = 0; kind < cycles.size(); ++kind) {
        const auto step_kind = static_cast<ProfileStepKind>(kind);
        if (cycles[kind] != total_of(totals, step_kind)) {
            return place.tile() + ": " + std::to_string(cycles[kind]) + " cycles of kind " +
                   std::string(kind_name(step_kind)) + ", not the card's total " +
                   std::to_string(total_of(totals, step_kind));
        }
    }
    return std::nullopt;
}

}  // namespace

ProfileExpectation expect_profile(const ipu_card::Program& program, ipu_card::RunCycles run,
                                  std::vector<ipu_card::TileCycles> totals) {
    // The timeline is laid out from run.start_cycle, so its steps carry the same cycle numbers the
    // samples are compared against.
    return {ipu_runner::program_timeline(program, run.start_cycle), std::move(totals)};
}

std::optional<std::string> check_profile(const ipu_package::ProfileReport& report,
                                         const ProfileExpectation& expected) {
    if (auto wrong = check_clock(report.clock_hz)) {
        return wrong;
    }
    if (auto wrong = check_tile_list(report.tiles)) {
        return wrong;
    }
    // After check_tile_list passes, report.tiles holds exactly one entry per C600 tile, so this
    // loop covers every tile.
    for (std::uint16_t logical = 0; logical < report.tiles.size(); ++logical) {
        const Place place(logical);
        const std::uint16_t physical = ipu_runner::physical_tile(logical);
        const std::span<const CycleSample> samples = report.tiles[logical].samples;
        if (auto wrong = check_steps(place, samples, expected.timeline.tiles[physical])) {
            return wrong;
        }
        if (auto wrong = check_totals(place, samples, expected.totals[physical])) {
            return wrong;
        }
    }
    return std::nullopt;
}

}  // namespace ipu_gemm
