#include "profile_check.hpp"

#include <array>
#include <span>

#include "ipu_card/cost_table.hpp"
#include "ipu_exchange/topology.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_runner/tile_place.hpp"

namespace ipu_gemm {
namespace {

using ipu_package::CycleSample;
using ipu_package::ProfileStepKind;
using Verdict = std::optional<std::string>;

constexpr std::array<std::string_view, 4> kind_names{"exchange", "compute", "synchronization",
                                                     "idle"};

std::string_view kind_name(ProfileStepKind kind) {
    return kind_names[static_cast<std::size_t>(kind)];
}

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
    if (clock_hz == 0) {
        return "profile: clock_hz is 0";
    }
    if (clock_hz != ipu_card::c600_clock_hz) {
        return "profile: clock_hz " + std::to_string(clock_hz) + ", not the C600's " +
               std::to_string(ipu_card::c600_clock_hz);
    }
    return std::nullopt;
}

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

// Each sample starts before it ends, and where the one before it ended; its index
// and phase follow on; the last ends with the run.
Verdict check_timeline(const Place& place, std::span<const CycleSample> samples,
                       const ProfileExpectation& expected) {
    if (samples.empty()) {
        return place.tile() + " has no samples";
    }
    std::uint64_t cycle = expected.run.start_cycle;
    std::uint32_t phase = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const CycleSample& sample = samples[i];
        const std::string where = place.sample(i, sample);
        if (sample.start_cycle >= sample.end_cycle) {
            return where + ": end_cycle " + std::to_string(sample.end_cycle) +
                   " is not after start_cycle " + std::to_string(sample.start_cycle);
        }
        if (sample.start_cycle != cycle) {
            return where + ": start_cycle " + std::to_string(sample.start_cycle) + ", not " +
                   (i == 0 ? "the run's start "
                           : "where sample " + std::to_string(i - 1) + " ended, ") +
                   std::to_string(cycle);
        }
        if (sample.step.local_index != i) {
            return where + ": local_index " + std::to_string(sample.step.local_index) +
                   ", not its position " + std::to_string(i);
        }
        if (sample.step.phase < phase || sample.step.phase >= expected.supersteps) {
            return where + ": phase " + std::to_string(sample.step.phase) + " after phase " +
                   std::to_string(phase) + " of the program's " +
                   std::to_string(expected.supersteps) + " supersteps";
        }
        cycle = sample.end_cycle;
        phase = sample.step.phase;
    }
    if (cycle != expected.run.end_cycle) {
        return place.sample(samples.size() - 1, samples.back()) + ": end_cycle " +
               std::to_string(cycle) + ", not the run's end " +
               std::to_string(expected.run.end_cycle);
    }
    return std::nullopt;
}

Verdict check_compute(const Place& place, std::span<const CycleSample> samples,
                      std::span<const ExpectedCompute> expected) {
    std::size_t next = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const CycleSample& sample = samples[i];
        if (sample.step.kind != ProfileStepKind::Compute) {
            continue;
        }
        const std::string where = place.sample(i, sample);
        if (next == expected.size()) {
            return where + ": kind compute, but the program gives the tile only " +
                   std::to_string(expected.size()) + " compute steps";
        }
        const ExpectedCompute& step = expected[next++];
        if (sample.step.phase != step.phase || sample.step.kernel != step.kernel) {
            return where + ": kernel " + sample.step.kernel + ", where the program runs " +
                   step.kernel + " in phase " + std::to_string(step.phase);
        }
        if (sample.end_cycle - sample.start_cycle != step.cycles) {
            return where + ": " + std::to_string(sample.end_cycle - sample.start_cycle) +
                   " cycles from start_cycle to end_cycle, not the " + std::to_string(step.cycles) +
                   " its declared work costs";
        }
    }
    if (next != expected.size()) {
        return place.tile() + ": " + std::to_string(next) + " compute samples, not the " +
               std::to_string(expected.size()) +
               " the program gives the tile (next: " + expected[next].kernel + " in phase " +
               std::to_string(expected[next].phase) + ")";
    }
    return std::nullopt;
}

// One synchronization sample per superstep, of the chip's sync length, at the
// cycles of `reference` (logical tile 0's; empty while checking tile 0 itself).
Verdict check_syncs(const Place& place, std::span<const CycleSample> samples,
                    std::vector<const CycleSample*>& reference, std::uint32_t supersteps) {
    std::vector<const CycleSample*> syncs(supersteps, nullptr);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const CycleSample& sample = samples[i];
        if (sample.step.kind != ProfileStepKind::Synchronization) {
            continue;
        }
        const std::string where = place.sample(i, sample);
        if (syncs[sample.step.phase] != nullptr) {
            return where + ": kind synchronization a second time in the phase";
        }
        syncs[sample.step.phase] = &sample;
        if (sample.end_cycle - sample.start_cycle != ipu_card::chip_sync_cycles) {
            return where + ": " + std::to_string(sample.end_cycle - sample.start_cycle) +
                   " cycles of synchronization, not the chip's " +
                   std::to_string(ipu_card::chip_sync_cycles);
        }
        const CycleSample* chip = reference.empty() ? nullptr : reference[sample.step.phase];
        if (chip != nullptr && sample.start_cycle != chip->start_cycle) {
            return where + ": start_cycle " + std::to_string(sample.start_cycle) +
                   " of synchronization, while tile 0 syncs at " +
                   std::to_string(chip->start_cycle);
        }
    }
    for (std::uint32_t phase = 0; phase < supersteps; ++phase) {
        if (syncs[phase] == nullptr) {
            return place.tile() + ": no sample of kind synchronization in phase " +
                   std::to_string(phase);
        }
    }
    if (reference.empty()) {
        reference = std::move(syncs);
    }
    return std::nullopt;
}

Verdict check_totals(const Place& place, std::span<const CycleSample> samples,
                     const ipu_card::TileCycles& totals) {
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
    constexpr std::size_t count = ipu_exchange::c600_tile_count;
    ProfileExpectation expected{run, static_cast<std::uint32_t>(program.supersteps.size()),
                                std::move(totals),
                                std::vector<std::vector<ExpectedCompute>>(count)};
    for (std::uint32_t phase = 0; phase < program.supersteps.size(); ++phase) {
        for (const ipu_card::Codelet& codelet : program.supersteps[phase].compute) {
            expected.compute[codelet.tile].push_back(
                {phase, codelet.kernel,
                 ipu_card::codelet_cycles(codelet.cost_class, codelet.work)});
        }
    }
    return expected;
}

std::optional<std::string> check_profile(const ipu_package::ProfileReport& report,
                                         const ProfileExpectation& expected) {
    if (auto wrong = check_clock(report.clock_hz)) {
        return wrong;
    }
    if (auto wrong = check_tile_list(report.tiles)) {
        return wrong;
    }
    std::vector<const CycleSample*> chip_syncs;
    for (std::uint16_t logical = 0; logical < report.tiles.size(); ++logical) {
        const Place place(logical);
        const std::uint16_t physical = ipu_runner::physical_tile(logical);
        const std::span<const CycleSample> samples = report.tiles[logical].samples;
        if (auto wrong = check_timeline(place, samples, expected)) {
            return wrong;
        }
        if (auto wrong = check_compute(place, samples, expected.compute[physical])) {
            return wrong;
        }
        if (auto wrong = check_syncs(place, samples, chip_syncs, expected.supersteps)) {
            return wrong;
        }
        if (auto wrong = check_totals(place, samples, expected.totals[physical])) {
            return wrong;
        }
    }
    return std::nullopt;
}

}  // namespace ipu_gemm
