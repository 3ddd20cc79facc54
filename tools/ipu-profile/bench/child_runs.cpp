#include "child_runs.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

extern char** environ;

namespace ipu_profile::bench {
namespace {

double seconds(timeval time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double median(std::vector<double> values) {
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The child itself; `output` receives its standard output.
std::optional<Measured> run_process(const Command& command, const std::string& output) {
    std::vector<char*> variables;
    for (const std::string& variable : command.environment) {
        variables.push_back(const_cast<char*>(variable.c_str()));
    }
    for (char** variable = environ; *variable != nullptr; ++variable) {
        variables.push_back(*variable);
    }
    variables.push_back(nullptr);
    std::vector<char*> arguments;
    for (const std::string& argument : command.argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, arguments[0], &actions, nullptr, arguments.data(), variables.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return std::nullopt;
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    return Measured{wall.count(), seconds(usage.ru_utime) + seconds(usage.ru_stime),
                    static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// The wall and CPU seconds on the last line of the file `path`.
std::optional<std::pair<double, double>> own_times(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::string last;
    while (std::getline(in, line)) {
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

}  // namespace

std::optional<Measured> run_child(const Command& command, const std::string& output) {
    if (!command.times_itself) {
        return run_process(command, output);
    }
    const std::string times = std::filesystem::temp_directory_path() /
                              ("ipu-profile-ratios-times-" + std::to_string(::getpid()));
    auto measured = run_process(command, times);
    const auto own = own_times(times);
    std::filesystem::remove(times);
    if (!measured || !own) {
        return std::nullopt;
    }
    measured->wall_seconds = own->first;
    measured->cpu_seconds = own->second;
    return measured;
}

std::optional<std::vector<std::vector<Measured>>> measure_in_turns(
    const std::vector<Command>& commands, int runs) {
    for (const Command& command : commands) {
        if (!run_child(command)) {
            return std::nullopt;
        }
    }
    std::vector<std::vector<Measured>> measured(commands.size());
    for (int turn = 0; turn < runs; ++turn) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            const auto run = run_child(commands[c]);
            if (!run) {
                return std::nullopt;
            }
            measured[c].push_back(*run);
        }
    }
    return measured;
}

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
