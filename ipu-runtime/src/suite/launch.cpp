/*
 * Launches runners for the current test case and records each launch as gtest properties: the
 * command as a pasteable shell line, any launch error, a time-limit stop, and the exit status.
 * Runs are numbered within a case, so the properties read run1_..., run2_.... begin_case_runs
 * resets that count. The runner inherits the lock file of the device guard being held.
 */
#include "launch.hpp"

#include <gtest/gtest.h>

#include "case_failure.hpp"
#include "device_lock.hpp"
#include "ipu_runner_contract/suite_settings.hpp"
#include "ipu_text/os_error.hpp"
#include "runner_process.hpp"
#include "verdict.hpp"

namespace hardware_suite {
namespace {

int runs_in_case = 0;

bool is_shell_safe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view(",._+:@%/-=").find(c) != std::string_view::npos;
}

// A POSIX shell word for `bytes`: as is when safe, else in $'...' with every
// byte outside printable ASCII escaped, so raw bytes survive the report intact.
std::string shell_word(std::string_view bytes) {
    // An empty value is never safe, so it becomes $'' instead of vanishing from the line.
    bool safe = !bytes.empty();
    for (const char c : bytes) {
        safe = safe && is_shell_safe(c);
    }
    if (safe) {
        return std::string(bytes);
    }
    std::string word = "$'";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\'' || c == '\\') {
            word += '\\';
            word += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            // A control or non-ASCII byte becomes a hex escape; a newline, for example, becomes
            // \x0a.
            static constexpr char hex[] = "0123456789abcdef";
            word += "\\x";
            word += hex[byte >> 4];
            word += hex[byte & 0xf];
        } else {
            word += c;
        }
    }
    word += '\'';
    return word;
}

// Overrides come first, as assignments before the path: A=1 B=$'x y' /path.
std::string shell_line(const RunnerCommand& command) {
    std::string line;
    for (const EnvironmentOverride& setting : command.overrides()) {
        line += setting.name + "=" + shell_word(setting.value) + " ";
    }
    return line + shell_word(command.path());
}

}  // namespace

void begin_case_runs() {
    runs_in_case = 0;
}

int run_runner(const RunnerCommand& command, std::string_view launch_failure_text) {
    // Incremented before use, so a case's first run is run1.
    const std::string run = "run" + std::to_string(++runs_in_case);
    testing::Test::RecordProperty(run + "_command", shell_line(command));
    const RunnerTimeLimit limit = runner_time_limit();
    const auto end = start_and_wait(command, held_device_lock_file(), limit);
    if (!end) {
        // The launch error is recorded as a property before being passed to fail_case along with
        // the caller's text.
        testing::Test::RecordProperty(run + "_launch_error", ipu_text::os_error_debug(end.error()));
        fail_case(std::string(launch_failure_text) + ": " + ipu_text::os_error_debug(end.error()));
    }
    if (end->stopped_by_time_limit) {
        // Recorded as NAME=seconds in the form the setting takes, e.g. 2500 ms as 2.5.
        testing::Test::RecordProperty(
            run + "_stopped_by_time_limit",
            std::string(ipu_runner_contract::test_runner_timeout_seconds) + "=" +
                seconds_text(*limit));
    }
    testing::Test::RecordProperty(run + "_exit_status", exit_status_text(end->wait_status));
    // The raw wait status, not an exit code.
    return end->wait_status;
}

}  // namespace hardware_suite
