// ipu-fault-coverage: draws faults from the simulated device's fault space with a
// seed, runs the hardware suite once under each, and reports activated-fault
// coverage (of the faults that changed something on the card, the share that some
// case caught) overall, per site and per kind, how well the first differences
// localize the faults, and every survivor with the command that reproduces it.
//
// The report goes to standard output as Markdown; progress, on a terminal, to
// standard error. Exit status: 0 when every goal is met, 1 when one is not, 2 when
// the arguments are wrong or the suite cannot be run (it fails without a fault,
// cannot be started, or ends without a report).

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include "ipu_fault_coverage/card_defects.hpp"
#include "ipu_fault_coverage/command_line.hpp"
#include "ipu_fault_coverage/coverage_report.hpp"
#include "ipu_fault_coverage/fault_sample.hpp"
#include "ipu_fault_coverage/sample_run.hpp"

namespace coverage = ipu_fault_coverage;

namespace {

constexpr int goals_not_met = 1;
constexpr int cannot_measure = 2;

int fail(const std::string& line) {
    std::cerr << "ipu-fault-coverage: " << line << '\n';
    return cannot_measure;
}

// A fresh directory for the runs, in TMPDIR (or /tmp).
std::expected<std::filesystem::path, std::string> make_scratch() {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string pattern =
        (tmpdir != nullptr && *tmpdir != '\0' ? std::string(tmpdir) : std::string("/tmp")) +
        "/ipu-fault-coverage.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::unexpected("cannot make a directory like " + pattern);
    }
    return std::filesystem::path(pattern);
}

std::string case_names(const std::vector<coverage::CaseFailure>& failures) {
    std::string names;
    for (const coverage::CaseFailure& failure : failures) {
        names += (names.empty() ? "" : ", ") + failure.name;
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto options = coverage::parse_command_line(args);
    if (!options) {
        std::cerr << "ipu-fault-coverage: " << options.error() << '\n'
                  << coverage::usage_line << '\n';
        return cannot_measure;
    }
    if (options->help) {
        std::cout << coverage::usage_line << '\n'
                  << "Draws N faults (default " << coverage::default_faults
                  << ") from the simulated device's fault space and D card defects of each "
                     "kind (default 0) over the whole card with seed S (default "
                  << coverage::default_seed
                  << "), runs the hardware suite under each, J suites at a time (default: one "
                     "per processor), and prints the coverage report. Exits 1 when a goal is "
                     "not met (with --goals runners, only the goal that every runner ends by "
                     "its own checks), 2 when it cannot measure.\n";
        return 0;
    }
    const unsigned jobs =
        options->jobs != 0 ? options->jobs : std::max(1u, std::thread::hardware_concurrency());
    const auto scratch = make_scratch();
    if (!scratch) {
        return fail(scratch.error());
    }
    const coverage::SuiteLauncher launcher(COVERAGE_SUITE, *scratch);

    const auto sound = launcher.run({}, 0);
    if (!sound) {
        return fail(sound.error());
    }
    if (!sound->failures.empty()) {
        return fail("the suite fails without a fault (" + case_names(sound->failures) +
                    "), so no failure under a fault would mean anything");
    }

    const auto faults = coverage::draw_faults(options->faults, options->seed);
    const auto defects = coverage::draw_defects(options->defects, options->seed);
    const auto runs = coverage::sample_runs(faults, defects, options->seed);
    const auto started = std::chrono::steady_clock::now();
    coverage::ProgressLine progress(stderr, runs.size());
    auto outcomes = coverage::run_sample(launcher, runs, jobs, progress);
    progress.finish();
    if (!outcomes) {
        return fail(outcomes.error());
    }
    std::filesystem::remove_all(*scratch);

    coverage::CoverageTally tally;
    coverage::DefectTally defect_tally;
    for (std::size_t i = 0; i < outcomes->size(); ++i) {
        if (i < faults.size()) {
            tally.add(std::move((*outcomes)[i]));
        } else {
            defect_tally.add(defects[i - faults.size()].kind, std::move((*outcomes)[i]));
        }
    }
    const coverage::SampleDescription sample{
        .faults = options->faults,
        .defects = options->defects,
        .seed = options->seed,
        .jobs = jobs,
        .seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
        .suite = USER_SUITE,
    };
    std::cout << coverage::coverage_report(tally, defect_tally, sample) << std::flush;
    for (const coverage::GoalVerdict& verdict : coverage::judge_goals(tally, defect_tally)) {
        const bool held = options->goals == coverage::HeldGoals::all ||
                          verdict.kind == coverage::GoalKind::runners;
        if (held && !verdict.met) {
            return goals_not_met;
        }
    }
    return 0;
}
