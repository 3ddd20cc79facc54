// ipu-fault-coverage: draws faults from the simulated device's fault space with a
// seed, runs the hardware suite once under each, and reports activated-fault
// coverage (of the faults that changed something on the card, the share that some
// case caught) overall, per site and per kind, how well the first differences
// localize the faults, and every survivor with the command that reproduces it.
//
// With --shard K/N it runs only the K-th of N parts of the sample and writes what
// its runs showed as JSON, for `ipu-fault-coverage merge` to put the parts
// together into the report of the whole sample.
//
// The report or the shard's JSON goes to standard output; progress, on a
// terminal, to standard error. Exit status: 0 when every goal is met (for a
// shard: when it measured its part), 1 when one is not, 2 when the arguments or
// the shard files are wrong or the suite cannot be run (it fails without a fault,
// cannot be started, or ends without a report).

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include "ipu_fault_coverage/build_digest.hpp"
#include "ipu_fault_coverage/command_line.hpp"
#include "ipu_fault_coverage/sample_report.hpp"
#include "ipu_fault_coverage/sample_run.hpp"
#include "ipu_fault_coverage/shard_file.hpp"
#include "ipu_fault_coverage/shard_merge.hpp"
#include "ipu_try/try.hpp"

namespace coverage = ipu_fault_coverage;

namespace {

constexpr int goals_not_met = 1;
constexpr int cannot_measure = 2;

// What the tool writes on standard output, and the status it ends with.
struct ToolOutput {
    std::string text;
    int status;
};

// Why the tool cannot do what it was asked: one line, and whether the usage
// follows it.
struct ToolError {
    std::string line;
    bool usage = false;
};

using ToolResult = std::expected<ToolOutput, ToolError>;

std::string help_text() {
    return std::string(coverage::usage_line) + "\nDraws N faults (default " +
           std::to_string(coverage::default_faults) +
           ") from the simulated device's fault space and D card defects of each kind (default "
           "0) over the whole card with seed S (default " +
           std::to_string(coverage::default_seed) +
           "), runs the hardware suite under each, J suites at a time (default: one per "
           "processor), and prints the coverage report. Exits 1 when a goal is not met (with "
           "--goals runners, only the goal that every runner ends by its own checks), 2 when it "
           "cannot measure.\nWith --shard K/N, runs only the K-th of N parts of the sample (runs "
           "K, K + N, K + 2N, ... counted from 1) and prints them as JSON; `merge` reads the N "
           "files and prints the report of the whole sample, as one run would have.\n";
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

// The outcomes of the runs of `sample` numbered `part`, in that order, once a
// run without a fault has shown that the suite passes; and how long they took.
std::expected<std::pair<std::vector<coverage::FaultOutcome>, coverage::RunTiming>, std::string>
measure(const coverage::DrawnSample& sample, const std::vector<std::size_t>& part, unsigned jobs) {
    const auto scratch = make_scratch();
    IPU_TRY(scratch);
    const coverage::SuiteLauncher launcher(COVERAGE_SUITE, *scratch);
    const auto sound = launcher.run({}, 0);
    IPU_TRY(sound);
    if (!sound->failures.empty()) {
        return std::unexpected("the suite fails without a fault (" + case_names(sound->failures) +
                               "), so no failure under a fault would mean anything");
    }
    std::vector<coverage::SuiteRunRequest> runs;
    for (const std::size_t run : part) {
        runs.push_back(sample.runs[run]);
    }
    const auto started = std::chrono::steady_clock::now();
    coverage::ProgressLine progress(stderr, runs.size());
    auto outcomes = coverage::run_sample(launcher, runs, jobs, progress);
    progress.finish();
    IPU_TRY(outcomes);
    std::filesystem::remove_all(*scratch);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return std::pair(std::move(*outcomes), coverage::RunTiming{jobs, seconds});
}

ToolOutput report(const coverage::SampleParameters& parameters, const coverage::DrawnSample& sample,
                  std::vector<coverage::FaultOutcome> outcomes,
                  std::vector<coverage::RunTiming> timings) {
    coverage::SampleReport report = coverage::report_sample(parameters, sample, std::move(outcomes),
                                                            std::move(timings), USER_SUITE);
    return {std::move(report.markdown), report.goals_met ? 0 : goals_not_met};
}

// The whole sample, or the part `options` name, measured: the report of the
// whole, or the part's results as JSON.
ToolResult measure_sample(const coverage::CoverageOptions& options) {
    const unsigned jobs =
        options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    const coverage::DrawnSample sample = coverage::draw_sample(options.sample);
    const coverage::Shard shard = options.shard.value_or(coverage::Shard{});
    const std::vector<std::size_t> part = coverage::shard_part(sample.runs.size(), shard);
    // A shard says which build ran it, so that a merge takes no runs of another.
    const auto build = options.shard ? coverage::build_digest(coverage::suite_executables(
                                           COVERAGE_SUITE, COVERAGE_RUNNER_DIR))
                                     : std::expected<std::string, std::string>();
    if (!build) {
        return std::unexpected(ToolError{build.error()});
    }
    auto measured = measure(sample, part, jobs);
    if (!measured) {
        return std::unexpected(ToolError{measured.error()});
    }
    auto& [outcomes, timing] = *measured;
    if (!options.shard) {
        return report(options.sample, sample, std::move(outcomes), {timing});
    }
    coverage::ShardResults results{
        .sample = options.sample, .shard = shard, .build = *build, .timing = timing, .runs = {}};
    for (std::size_t place = 0; place < part.size(); ++place) {
        results.runs.push_back({part[place], std::move(outcomes[place])});
    }
    return ToolOutput{coverage::shard_json(results), 0};
}

ToolResult merge(const std::vector<std::string>& files) {
    std::vector<coverage::ShardInput> shards;
    for (const std::string& file : files) {
        auto results = coverage::read_shard_file(file);
        if (!results) {
            return std::unexpected(ToolError{results.error()});
        }
        shards.push_back({file, std::move(*results)});
    }
    auto merged = coverage::merge_shards(std::move(shards));
    if (!merged) {
        return std::unexpected(ToolError{merged.error()});
    }
    return report(merged->parameters, merged->sample, std::move(merged->outcomes),
                  std::move(merged->timings));
}

ToolResult run_tool(const std::vector<std::string_view>& args) {
    const auto options = coverage::parse_command_line(args);
    if (!options) {
        return std::unexpected(ToolError{options.error(), true});
    }
    if (options->help) {
        return ToolOutput{help_text(), 0};
    }
    if (options->command == coverage::Command::merge) {
        return merge(options->shard_files);
    }
    return measure_sample(*options);
}

}  // namespace

int main(int argc, char** argv) {
    const ToolResult result = run_tool(std::vector<std::string_view>(argv + 1, argv + argc));
    if (!result) {
        std::cerr << "ipu-fault-coverage: " << result.error().line << '\n'
                  << (result.error().usage ? std::string(coverage::usage_line) + "\n" : "");
    } else {
        std::cout << result->text << std::flush;
    }
    return result ? result->status : cannot_measure;
}
