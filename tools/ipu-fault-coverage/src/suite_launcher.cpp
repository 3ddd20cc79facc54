#include "ipu_fault_coverage/suite_launcher.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "ipu_fault_coverage/file_text.hpp"
#include "ipu_fault_coverage/suite_output.hpp"
#include "ipu_runner_contract/names.hpp"
#include "ipu_runner_contract/suite_settings.hpp"
#include "ipu_text/os_error.hpp"

extern char** environ;

namespace ipu_fault_coverage {
namespace {

namespace contract = ipu_runner_contract;

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

std::string variable(std::string_view name, std::string_view value) {
    return std::string(name) + "=" + std::string(value);
}

// Starts `argv` with `environment`, its standard input from /dev/null and its
// standard output and error into `log`, and waits for it: its wait status, or the
// error number when it could not be started.
std::expected<int, int> run_process(const std::vector<std::string>& argv,
                                    const std::vector<std::string>& environment,
                                    const std::filesystem::path& log) {
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& entry : environment) {
        env.push_back(const_cast<char*>(entry.c_str()));
    }
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int started = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return std::unexpected(started);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::unexpected(errno);
        }
    }
    return status;
}

}  // namespace

SuiteLauncher::SuiteLauncher(std::filesystem::path suite, std::filesystem::path scratch)
    : suite_(std::move(suite)), scratch_(std::move(scratch)) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (!text.starts_with("IPU_") && !text.starts_with("TMPDIR=")) {
            environment_.emplace_back(text);
        }
    }
    environment_.push_back(
        variable(contract::test_runner_timeout_seconds, runner_time_limit_seconds));
}

std::expected<SuiteRun, std::string> SuiteLauncher::run(const SuiteRunRequest& request,
                                                        std::size_t index) const {
    const std::optional<ipu_sim::FaultSpec>& fault = request.fault;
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

    std::vector<std::string> environment = environment_;
    environment.push_back(variable("TMPDIR", directory.string()));
    environment.push_back(variable(contract::sim_fault_activation_file, activation_file.string()));
    environment.push_back(
        variable(contract::sim_power_on_seed, std::to_string(request.power_on_seed)));
    if (fault) {
        environment.push_back(variable(contract::sim_fault, fault_name));
    }
    std::vector<std::string> argv{suite_.string(), "--gtest_output=json:" + report_file.string()};
    if (request.first_failure_only) {
        argv.push_back("--gtest_fail_fast");
    }
    const auto status = run_process(argv, environment, log_file);
    if (!status) {
        return std::unexpected("cannot start " + suite_.string() + ": " +
                               ipu_text::os_error_message(status.error()));
    }
    const bool ended_normally =
        WIFEXITED(*status) && (WEXITSTATUS(*status) == 0 || WEXITSTATUS(*status) == 101);
    if (!ended_normally) {
        return std::unexpected("the suite ended with wait status " + std::to_string(*status) +
                               " under " + fault_name + "; its output is in " + log_file.string());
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
    SuiteRun run{.activation = first_line(file_text(activation_file).value_or("")),
                 .failures = std::move(*failures)};
    std::filesystem::remove_all(directory, error);
    return run;
}

}  // namespace ipu_fault_coverage
