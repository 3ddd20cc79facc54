/*
 * Reads the harness's JSON report and the suite's log into one CaseFailure per failed test case.
 * The log is scanned for the last runner line inside each case, and the first failure of each case
 * gives the message. catch_kind then sorts the failure by that message and by whether the case was
 * stopped by the time limit.
 */
#include "ipu_fault_coverage/suite_output.hpp"

#include <map>
#include <nlohmann/json.hpp>

namespace ipu_fault_coverage {
namespace {

using nlohmann::json;

constexpr std::string_view case_start = "[ RUN      ] hardware.";
constexpr std::string_view device_prefix = "ipu-sim: ";

bool starts_with_runner_name(std::string_view line) {
    // Lines from the device simulator ("ipu-sim: ") are left out; a runner line starts with a name
    // of lowercase letters, digits and hyphens that begins "ipu-" and is followed by ": ".
    if (!line.starts_with("ipu-") || line.starts_with(device_prefix)) {
        return false;
    }
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos) {
        return false;
    }
    for (const char c : line.substr(0, colon)) {
        const bool name_char = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!name_char) {
            return false;
        }
    }
    return true;
}

// Case name -> the last runner line in its part of the log.
std::map<std::string, std::string, std::less<>> runner_lines(std::string_view log) {
    std::map<std::string, std::string, std::less<>> lines;
    std::string current;
    while (!log.empty()) {
        const std::size_t end = log.find('\n');
        const std::string_view line = log.substr(0, end);
        log = end == std::string_view::npos ? std::string_view{} : log.substr(end + 1);
        // Lines before the first case start belong to no case and are skipped; a later runner line
        // in the same case replaces the earlier one.
        if (line.starts_with(case_start)) {
            current = std::string(line.substr(case_start.size()));
        } else if (!current.empty() && starts_with_runner_name(line)) {
            lines[current] = std::string(line);
        }
    }
    return lines;
}

// The message of a harness failure: its text after the "file:line" line.
std::string failure_message(const json& failure) {
    const std::string text = failure.value("failure", "");
    const std::size_t newline = text.find('\n');
    // A failure text with no newline is kept whole.
    return newline == std::string::npos ? text : text.substr(newline + 1);
}

bool stopped_by_time_limit(const json& test_case) {
    for (const auto& [key, value] : test_case.items()) {
        if (key.starts_with("run") && key.ends_with("_stopped_by_time_limit")) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The order of the tests matters: a message that does not start "hardware capability " is a suite
// check even when the case timed out; otherwise the time limit wins over the exit status and
// signal tests, and anything left is a runner error.
CatchKind catch_kind(std::string_view message, bool time_limit) {
    if (!message.starts_with("hardware capability ")) {
        return CatchKind::SuiteCheck;
    }
    if (time_limit) {
        return CatchKind::TimeLimit;
    }
    if (message.ends_with("failed with exit status: 1")) {
        return CatchKind::WrongResult;
    }
    if (message.find(" failed with signal: ") != std::string_view::npos) {
        return CatchKind::Crash;
    }
    return CatchKind::RunnerError;
}

std::expected<std::vector<CaseFailure>, std::string> failed_cases(std::string_view report_json,
                                                                  std::string_view log) {
    // Parsing with exceptions off gives a discarded value for bad JSON, which is refused here, as
    // is a report without a "testsuites" list.
    const json report = json::parse(report_json, nullptr, false);
    if (report.is_discarded() || !report.contains("testsuites") ||
        !report["testsuites"].is_array()) {
        return std::unexpected("the suite's report is not the harness's JSON report");
    }
    const auto lines = runner_lines(log);
    std::vector<CaseFailure> failures;
    for (const json& suite : report["testsuites"]) {
        for (const json& test_case : suite.value("testsuite", json::array())) {
            const json failure_list = test_case.value("failures", json::array());
            if (failure_list.empty()) {
                continue;
            }
            const std::string name = test_case.value("name", "");
            // Only the first failure of a case is used; the runner line is looked up by case name,
            // which runner_lines takes from the text after the "hardware." prefix.
            const std::string message = failure_message(failure_list.front());
            const auto line = lines.find(name);
            failures.push_back({
                .name = name,
                .message = message,
                .how = catch_kind(message, stopped_by_time_limit(test_case)),
                .runner_line = line == lines.end() ? std::string() : line->second,
            });
        }
    }
    return failures;
}

}  // namespace ipu_fault_coverage
