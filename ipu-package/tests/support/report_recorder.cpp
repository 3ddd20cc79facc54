/*
 * Rebuilds a ProfileReport from the calls ProfileView::open makes on its visitor. profile sets the
 * clock, each tile call opens a new tile entry, each sample joins the latest tile, and each
 * metadata entry joins that tile's latest sample. The calls must therefore come in document order:
 * a tile before its samples, and a sample before its metadata. Every string view is copied into an
 * owned string.
 */
#include "support/report_recorder.hpp"

namespace ipu_package::fixtures {

void ReportRecorder::profile(std::uint64_t clock_hz) {
    report_.clock_hz = clock_hz;
}

void ReportRecorder::tile(std::uint32_t physical_tile, std::size_t sample_count) {
    report_.tiles.push_back({.physical_tile = physical_tile, .samples = {}});
    // Reserves the announced count so that the samples that follow append without reallocating.
    report_.tiles.back().samples.reserve(sample_count);
}

void ReportRecorder::sample(const CheckedSample& sample) {
    // Metadata starts empty; metadata_entry fills it for this sample.
    report_.tiles.back().samples.push_back({.step = {.local_index = sample.local_index,
                                                     .phase = sample.phase,
                                                     .epoch = sample.epoch,
                                                     .operation = std::string(sample.operation),
                                                     .kind = sample.kind,
                                                     .kernel = std::string(sample.kernel),
                                                     .metadata = {}},
                                            .start_cycle = sample.start_cycle,
                                            .end_cycle = sample.end_cycle});
}

void ReportRecorder::metadata_entry(std::string_view name, std::string_view value) {
    report_.tiles.back().samples.back().step.metadata.push_back(
        {std::string(name), std::string(value)});
}

}  // namespace ipu_package::fixtures
