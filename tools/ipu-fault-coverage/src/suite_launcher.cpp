/*
 * Runs the test suite once as a child process for one run request, in its own scratch directory,
 * and turns what it leaves behind into a SuiteRun. The fault, power-on seed and activation file
 * path are passed in environment variables. The harness writes a JSON report, which failed_cases
 * reads together with the combined output log.
 */
#include "ipu_fault_coverage/suite_launcher.hpp"

#include "ipu_fault_coverage/file_text.hpp"
#include "ipu_fault_coverage/suite_output.hpp"
#include "ipu_runner_contract/names.hpp"
#include "ipu_runner_contract/suite_settings.hpp"
#include "ipu_try/try.hpp"

extern char** environ;

namespace ipu_fault_coverage {
namespace {

namespace contract = ipu_runner_contract;

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

}  // namespace

SuiteLauncher::SuiteLauncher(std::filesystem::path suite, std::filesystem::path scratch)
    : suite_(std::move(suite)), scratch_(std::move(scratch)) {
    // Every IPU_ variable in this process's environment is entered with no value, and the runner
    // time limit is then set over its own entry.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (text.starts_with("IPU_")) {
            environment_.emplace(text.substr(0, text.find('=')), std::nullopt);
        }
    }
    environment_[contract::test_runner_timeout_seconds] = std::string(runner_time_limit_seconds);
}

std::expected<SuiteRun, std::string> SuiteLauncher::run(const SuiteRunRequest& request,
                                                        std::size_t index) const {
    const std::optional<ipu_sim::FaultSpec>& fault = request.fault;
    // Each index has its own directory, so concurrent runs do not share files; TMPDIR points there
    // too.
    const std::filesystem::path directory = scratch_ / std::to_string(index);
    const std::filesystem::path activation_file = directory / "activation";
    const std::filesystem::path report_file = directory / "report.json";
    const std::filesystem::path log_file = directory / "output.log";
    const std::string fault_name = fault ? ipu_sim::fault_text(*fault) : std::string("no fault");
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        return std::unexpected("cannot make " + directory.string() + ": " + error.message());
    }

    ipu_process::EnvironmentChanges environment = environment_;
    environment["TMPDIR"] = directory.string();
    environment[contract::sim_fault_activation_file] = activation_file.string();
    environment[contract::sim_power_on_seed] = std::to_string(request.power_on_seed);
    // The fault variable is set only for a run that has a fault.
    if (fault) {
        environment[contract::sim_fault] = fault_name;
    }
    std::vector<std::string> arguments{"--gtest_output=json:" + report_file.string()};
    if (request.first_failure_only) {
        arguments.push_back("--gtest_fail_fast");
    }
    const auto ended = ipu_process::run_child(
        suite_.string(), arguments,
        {.environment = environment, .join_error_into_out = true, .out_file = log_file.string()});
    IPU_TRY(ended);
    // Exit codes 0 and 101 both lead on to reading the report; any other exit code, or a signal,
    // fails the run and leaves the directory with its log in place.
    if (ended->exit_code != 0 && ended->exit_code != 101) {
        const std::string how = ended->signal != 0
                                    ? "with signal " + std::to_string(ended->signal)
                                    : "with exit code " + std::to_string(ended->exit_code);
        return std::unexpected("the suite ended " + how + " under " + fault_name +
                               "; its output is in " + log_file.string());
    }
    const auto report = file_text(report_file);
    const auto log = file_text(log_file);
    if (!report || !log) {
        return std::unexpected("the suite left no report under " + fault_name +
                               "; its output is in " + log_file.string());
    }
    auto failures = failed_cases(*report, *log);
    if (!failures) {
        return std::unexpected(failures.error() + " under " + fault_name + "; see " +
                               report_file.string());
    }
    // A missing activation file gives an empty activation; only the first line of the file is
    // kept.
    SuiteRun run{.activation = first_line(file_text(activation_file).value_or("")),
                 .failures = std::move(*failures)};
    // The directory is removed only after a run has been read in full, and any error from the
    // removal is ignored.
    std::filesystem::remove_all(directory, error);
    return run;
}

}  // namespace ipu_fault_coverage
