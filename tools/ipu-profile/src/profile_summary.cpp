/*
 * Totals the cycles of a profile report by step kind, by tile and by (operation, kernel) step.
 * summarise feeds SummaryBuilder in order. tile() selects the current tile, creating its totals
 * the first time a tile number is seen. Each sample() call then adds to the overall kind totals,
 * the current tile and its step. tile() must therefore come before any sample. finish() consumes
 * the builder, sorts tiles by number and steps by descending cycles, and moves the summary out.
 * busiest_tiles and idlest_tiles rank tiles by their non-idle cycles.
 */
#include "ipu_profile/profile_summary.hpp"

#include <algorithm>
#include <functional>
#include <numeric>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "ipu_profile/sample_timing.hpp"

namespace ipu_profile {
namespace {

using ipu_package::CycleSample;
using ipu_package::ProfileReport;

// The uint64_t initial value makes std::accumulate add in 64 bits whatever the element type.
std::uint64_t sum(const KindCycles& cycles) {
    return std::accumulate(cycles.begin(), cycles.end(), std::uint64_t{0});
}

// Returns pointers into `tiles`, which stay valid only while that vector is unchanged. Only the
// first `count` entries are sorted; a count larger than the vector is clamped, and a count of 0
// gives an empty result.
template <typename Before>
std::vector<const TileTotals*> ranked_tiles(const std::vector<TileTotals>& tiles, std::size_t count,
                                            Before before) {
    std::vector<const TileTotals*> ranked;
    ranked.reserve(tiles.size());
    for (const TileTotals& tile : tiles) {
        ranked.push_back(&tile);
    }
    const std::size_t kept = std::min(count, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept),
                      ranked.end(), before);
    ranked.resize(kept);
    return ranked;
}

}  // namespace

std::uint64_t TileTotals::total_cycles() const {
    return sum(cycles);
}

std::uint64_t TileTotals::busy_cycles() const {
    // Busy cycles are everything except the Idle kind.
    return total_cycles() - cycles[step_kind_index(ProfileStepKind::Idle)];
}

std::uint64_t StepTotals::total_cycles() const {
    return sum(cycles);
}

// Kinds come back in the order of all_step_kinds, not in the order they were first seen.
std::vector<ProfileStepKind> StepTotals::kinds() const {
    std::vector<ProfileStepKind> present;
    for (const ProfileStepKind kind : all_step_kinds) {
        if (has_kind[step_kind_index(kind)]) {
            present.push_back(kind);
        }
    }
    return present;
}

std::uint64_t ProfileSummary::total_cycles() const {
    return sum(kind_cycles);
}

std::vector<const TileTotals*> ProfileSummary::busiest_tiles(std::size_t count) const {
    return ranked_tiles(tiles, count, [](const TileTotals* left, const TileTotals* right) {
        const std::uint64_t left_busy = left->busy_cycles();
        const std::uint64_t right_busy = right->busy_cycles();
        // Ties go to the lower tile number, so the order is deterministic; for example, two tiles
        // with 500 busy cycles are listed as tile 1 before tile 3.
        return left_busy != right_busy ? left_busy > right_busy
                                       : left->physical_tile < right->physical_tile;
    });
}

std::vector<const TileTotals*> ProfileSummary::idlest_tiles(std::size_t count) const {
    return ranked_tiles(tiles, count, [](const TileTotals* left, const TileTotals* right) {
        const std::uint64_t left_busy = left->busy_cycles();
        const std::uint64_t right_busy = right->busy_cycles();
        return left_busy != right_busy ? left_busy < right_busy
                                       : left->physical_tile < right->physical_tile;
    });
}

// tile_entries counts every call, but a tile number seen again reuses its TileTotals. tile_ is
// taken after push_back because the push can move the vector.
void SummaryBuilder::tile(std::uint32_t physical_tile, std::size_t) {
    ++summary_.tile_entries;
    const auto [entry, added] = tile_index_.try_emplace(physical_tile, summary_.tiles.size());
    if (added) {
        summary_.tiles.push_back(TileTotals{.physical_tile = physical_tile});
    }
    tile_ = &summary_.tiles[entry->second];
}

void SummaryBuilder::sample(const ipu_package::CheckedSample& sample) {
    const std::size_t kind = step_kind_index(sample.kind);
    const std::uint32_t cycles = sample_cycles(sample.start_cycle, sample.end_cycle);

    ++summary_.samples;
    summary_.kind_cycles[kind] += cycles;
    // A reversed sample is still counted and summed; it is also tallied separately.
    if (is_reversed(sample.start_cycle, sample.end_cycle)) {
        ++summary_.reversed_samples;
    }
    extend_span(sample.start_cycle, sample.end_cycle);

    ++tile_->samples;
    tile_->cycles[kind] += cycles;

    StepTotals& step = step_totals(sample.operation, sample.kernel);
    ++step.samples;
    step.cycles[kind] += cycles;
    step.has_kind[kind] = true;
}

// The rvalue qualifier consumes the builder, which makes it harmless that sorting leaves
// tile_index_, step_index_ and tile_ pointing at stale positions.
ProfileSummary SummaryBuilder::finish(std::uint64_t clock_hz) && {
    summary_.clock_hz = clock_hz;
    std::ranges::sort(summary_.tiles, {}, &TileTotals::physical_tile);
    // Steps are ordered by descending total cycles, with ties broken by operation and then by
    // kernel.
    std::ranges::sort(summary_.steps, [](const StepTotals& left, const StepTotals& right) {
        const std::uint64_t left_cycles = left.total_cycles();
        const std::uint64_t right_cycles = right.total_cycles();
        if (left_cycles != right_cycles) {
            return left_cycles > right_cycles;
        }
        return std::tie(left.operation, left.kernel) < std::tie(right.operation, right.kernel);
    });
    return std::move(summary_);
}

std::size_t SummaryBuilder::StepNameHash::operator()(const StepName& name) const {
    const std::size_t operation = std::hash<std::string_view>{}(name.operation);
    const std::size_t kernel = std::hash<std::string_view>{}(name.kernel);
    // Mixes the kernel hash with shifted copies of the operation hash, so swapping the two names
    // generally changes the result.
    return operation ^ (kernel + 0x9e3779b97f4a7c15u + (operation << 6) + (operation >> 2));
}

// The small recent_steps_ cache is tried first, since consecutive samples usually repeat a step.
// On a miss, step_index_ maps the name to its position in summary_.steps, and a new StepTotals is
// added on first sight.
StepTotals& SummaryBuilder::step_totals(std::string_view operation, std::string_view kernel) {
    const StepName name{operation, kernel};
    if (const auto recent = recent_steps_.find(name)) {
        last_step_ = *recent;
        return summary_.steps[last_step_];
    }
    const auto [entry, added] = step_index_.try_emplace(name, summary_.steps.size());
    if (added) {
        summary_.steps.push_back(
            StepTotals{.operation = std::string(operation), .kernel = std::string(kernel)});
    }
    last_step_ = entry->second;
    recent_steps_.remember(name, last_step_);
    return summary_.steps[last_step_];
}

void SummaryBuilder::extend_span(std::uint32_t start_cycle, std::uint32_t end_cycle) {
    // The later of the two cycles is used, so a reversed sample still extends the span. For start
    // 90 and end 40, last is 90, while only start feeds first_cycle.
    const std::uint32_t last = std::max(start_cycle, end_cycle);
    if (!summary_.span) {
        summary_.span = CycleSpan{start_cycle, last};
        return;
    }
    summary_.span->first_cycle = std::min(summary_.span->first_cycle, start_cycle);
    summary_.span->last_cycle = std::max(summary_.span->last_cycle, last);
}

ProfileSummary summarise(const ProfileReport& report) {
    SummaryBuilder builder;
    for (const ipu_package::TileProfile& tile : report.tiles) {
        builder.tile(tile.physical_tile, tile.samples.size());
        for (const CycleSample& sample : tile.samples) {
            builder.sample({.kind = sample.step.kind,
                            .start_cycle = sample.start_cycle,
                            .end_cycle = sample.end_cycle,
                            .operation = sample.step.operation,
                            .kernel = sample.step.kernel});
        }
    }
    return std::move(builder).finish(report.clock_hz);
}

// An empty whole gives 0 instead of dividing by zero; for example, part 25 of whole 100 gives
// 0.25.
double share_of(std::uint64_t part, std::uint64_t whole) {
    return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace ipu_profile
