#pragma once

#include <string>
#include <vector>

#include "ipu_fault_coverage/coverage_report.hpp"
#include "ipu_fault_coverage/fault_outcome.hpp"
#include "ipu_fault_coverage/sample_parameters.hpp"
#include "ipu_fault_coverage/sample_run.hpp"

namespace ipu_fault_coverage {

// A whole sample's report, and whether the goals it is held to are met.
struct SampleReport {
    std::string markdown;
    bool goals_met;
};

// Tallies `outcomes`, one for each of `sample`'s runs in their order (the faults',
// then the card defects'), writes the report (coverage_report.hpp), and judges
// the goals that `parameters` hold the sample to: all of them, or only that every
// runner ends by its own checks. A sample run whole and one merged from shards
// both end here, so the two reports differ in how the sample ran alone.
SampleReport report_sample(const SampleParameters& parameters, const DrawnSample& sample,
                           std::vector<FaultOutcome> outcomes, std::vector<RunTiming> timings,
                           std::string suite);

}  // namespace ipu_fault_coverage
