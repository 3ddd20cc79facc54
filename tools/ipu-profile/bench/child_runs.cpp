/*
 * Runs benchmark commands as child processes and measures them. run_measured times one run with a
 * steady clock around run_child and takes CPU time and peak size from the child's result. It uses
 * the child's own printed times instead when the command times itself. measure_in_turns repeats
 * every command in interleaved turns after one warm-up run each, and median_of reduces each
 * command's runs to one row of figures.
 */
#include "child_runs.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <utility>

namespace ipu_profile::bench {
namespace {

// Takes its values by copy so that sorting leaves the caller's alone. For {3, 1, 2, 4} it sorts to
// 1 2 3 4 and returns (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The wall and CPU seconds on the last line of `out`.
std::optional<std::pair<double, double>> own_times(const std::string& out) {
    std::istringstream lines(out);
    std::string line;
    std::string last;
    // Only the last line is kept. It must start with two numbers, as in "0.25 0.24", and anything
    // after them is ignored.
    while (std::getline(lines, line)) {
        last = line;
    }
    std::istringstream fields(last);
    double wall = 0;
    double cpu = 0;
    if (!(fields >> wall >> cpu)) {
        return std::nullopt;
    }
    return std::pair(wall, cpu);
}

// One line on standard error: `command`, then why its run does not count.
void complain(const Command& command, const std::string& why) {
    // Arguments are joined with single spaces, without quoting.
    std::string line = command.executable;
    for (const std::string& argument : command.arguments) {
        line += " " + argument;
    }
    std::fprintf(stderr, "%s: %s\n", line.c_str(), why.c_str());
}

}  // namespace

std::optional<Measured> run_measured(const Command& command) {
    // The wall time spans the whole of run_child, from starting the child to waiting for its end.
    const auto start = std::chrono::steady_clock::now();
    const auto ran = ipu_process::run_child(command.executable, command.arguments,
                                            {.environment = command.environment});
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    if (!ran) {
        complain(command, ran.error());
        return std::nullopt;
    }
    const ipu_process::ChildRun& run = *ran;
    if (run.exit_code != 0) {
        complain(command, "exit code " + std::to_string(run.exit_code) + ": " + run.err);
        return std::nullopt;
    }
    Measured measured{wall.count(), run.cpu_seconds, run.peak_resident_mib};
    // A child that times itself replaces the wall and CPU seconds, but the peak size stays the
    // whole process's.
    if (command.times_itself) {
        const auto own = own_times(run.out);
        if (!own) {
            complain(command, "printed no times of its own");
            return std::nullopt;
        }
        measured.wall_seconds = own->first;
        measured.cpu_seconds = own->second;
    }
    return measured;
}

std::optional<std::vector<std::vector<Measured>>> measure_in_turns(
    const std::vector<Command>& commands, int runs) {
    // Warm-up runs are not kept, but a failing one still stops the whole measurement.
    for (const Command& command : commands) {
        if (!run_measured(command)) {
            return std::nullopt;
        }
    }
    std::vector<std::vector<Measured>> measured(commands.size());
    // Commands A and B with runs = 2 run as A, B, A, B, and measured[0] holds A's two runs.
    for (int turn = 0; turn < runs; ++turn) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            const auto run = run_measured(commands[c]);
            if (!run) {
                return std::nullopt;
            }
            measured[c].push_back(*run);
        }
    }
    return measured;
}

// Each figure takes its median on its own, so the result can combine figures from different runs.
Measured median_of(const std::vector<Measured>& runs) {
    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> peak;
    for (const Measured& run : runs) {
        wall.push_back(run.wall_seconds);
        cpu.push_back(run.cpu_seconds);
        peak.push_back(run.peak_mib);
    }
    return {median(wall), median(cpu), median(peak)};
}

}  // namespace ipu_profile::bench
