/*
 * Turns the steps recorded on each tile into a profile report, one tile profile per entry and in
 * the same order. Each record becomes a sample: its kind is mapped to the profile's kind, its
 * indices, operation, kernel and metadata are copied, and its cycles are narrowed to 32 bits. An
 * optional annotator appends a runner's own metadata after the device's entries, and a cycle too
 * large for 32 bits fails the whole report.
 */
#include "cycle_profile.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

namespace ipu_gemm {
namespace {

using ipu_package::ProfileStepKind;

// The switch covers every StepKind; a value outside them reaches std::unreachable, which is
// undefined behaviour.
ProfileStepKind profile_kind(ipu_card::StepKind kind) {
    switch (kind) {
        case ipu_card::StepKind::Exchange:
            return ProfileStepKind::Exchange;
        case ipu_card::StepKind::Compute:
            return ProfileStepKind::Compute;
        case ipu_card::StepKind::Synchronization:
            return ProfileStepKind::Synchronization;
        case ipu_card::StepKind::Idle:
            return ProfileStepKind::Idle;
    }
    std::unreachable();
}

ipu_package::CycleSample sample_of(const ipu_card::StepRecord& record) {
    ipu_package::ProfileStep step{
        .local_index = record.local_index,
        .phase = record.phase,
        .epoch = record.epoch,
        .operation = record.operation,
        .kind = profile_kind(record.kind),
        .kernel = record.kernel,
        .metadata = {},
    };
    // The device's metadata entries are copied name by name, in order, ahead of anything the
    // annotator adds.
    step.metadata.reserve(record.metadata.size());
    for (const auto& entry : record.metadata) {
        step.metadata.push_back({entry.name, entry.value});
    }
    return ipu_package::CycleSample{std::move(step), static_cast<std::uint32_t>(record.start_cycle),
                                    static_cast<std::uint32_t>(record.end_cycle)};
}

}  // namespace

std::expected<ipu_package::ProfileReport, std::string> build_profile(
    std::uint64_t clock_hz, std::span<const TileSteps> tiles, const StepAnnotator& annotate) {
    ipu_package::ProfileReport report{clock_hz, {}};
    report.tiles.reserve(tiles.size());
    for (const TileSteps& tile : tiles) {
        ipu_package::TileProfile profile{tile.physical_tile, {}};
        profile.samples.reserve(tile.steps.size());
        for (const ipu_card::StepRecord& record : tile.steps) {
            // Fails on the first end cycle above 4294967295, so 4294967296 fails while 4294967295
            // passes; the tiles already built are discarded.
            if (record.end_cycle > std::numeric_limits<std::uint32_t>::max()) {
                return std::unexpected("cycle " + std::to_string(record.end_cycle) +
                                       " of physical tile " + std::to_string(tile.physical_tile) +
                                       " does not fit a 32-bit profile cycle");
            }
            profile.samples.push_back(sample_of(record));
            // An empty std::function means no annotator, and the samples keep only the device's
            // metadata.
            if (annotate) {
                auto& metadata = profile.samples.back().step.metadata;
                // The annotator's entries are moved to the end of the metadata, after the device's
                // own.
                std::ranges::move(annotate(tile.physical_tile, record),
                                  std::back_inserter(metadata));
            }
        }
        report.tiles.push_back(std::move(profile));
    }
    return report;
}

}  // namespace ipu_gemm
