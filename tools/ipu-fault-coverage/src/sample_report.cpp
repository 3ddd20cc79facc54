/*
 * Sorts run outcomes into a fault tally and a defect tally, renders the markdown coverage report
 * with the sample's description, and decides whether the held goals were met.
 */
#include "ipu_fault_coverage/sample_report.hpp"

namespace ipu_fault_coverage {

SampleReport report_sample(const SampleParameters& parameters, const DrawnSample& sample,
                           std::vector<FaultOutcome> outcomes, std::vector<RunTiming> timings,
                           std::string suite) {
    CoverageTally tally;
    DefectTally defect_tally;
    // Outcomes are in draw_sample's run order: the first sample.faults.size() are faults, and the
    // rest are defects in sample.defects order.
    for (std::size_t run = 0; run < outcomes.size(); ++run) {
        if (run < sample.faults.size()) {
            tally.add(std::move(outcomes[run]));
        } else {
            defect_tally.add(sample.defects[run - sample.faults.size()].kind,
                             std::move(outcomes[run]));
        }
    }
    const SampleDescription description{
        .faults = parameters.faults,
        .defects = parameters.defects,
        .seed = parameters.seed,
        .timings = std::move(timings),
        .suite = std::move(suite),
    };
    SampleReport report{.markdown = coverage_report(tally, defect_tally, description),
                        .goals_met = true};
    for (const GoalVerdict& verdict : judge_goals(tally, defect_tally)) {
        // With HeldGoals::runners only runner verdicts can fail the sample; with all, any unmet
        // verdict does.
        const bool held = parameters.goals == HeldGoals::all || verdict.kind == GoalKind::runners;
        if (held && !verdict.met) {
            report.goals_met = false;
        }
    }
    return report;
}

}  // namespace ipu_fault_coverage
