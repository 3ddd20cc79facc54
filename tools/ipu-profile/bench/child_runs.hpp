#pragma once

#include <ipu_process/child_process.hpp>
#include <optional>
#include <string>
#include <vector>

namespace ipu_profile::bench {

// What one run of a child process cost: wall time from its start to its end, and from
// wait4() its CPU time (user and system) and peak resident size.
struct Measured {
    double wall_seconds = 0;
    double cpu_seconds = 0;
    double peak_mib = 0;
};

// A command to run as a child: its executable, its arguments and the changes to this
// process's environment that it runs with.
struct Command {
    std::string executable;
    std::vector<std::string> arguments;
    ipu_process::EnvironmentChanges environment = {};
    // Whether the child times the part of its work that counts itself, and prints its
    // wall and CPU seconds as the last line of its standard output: they then stand
    // for the whole process's.
    bool times_itself = false;
};

// Runs `command` once. Nothing, with a line on standard error that names the command
// and says why, when it cannot be started, ends other than with status 0 (the child's
// own line then) or does not print its times when it should.
std::optional<Measured> run_measured(const Command& command);

// `runs` runs of each of `commands`, run in turns (the first command, the second, ...,
// then the first again), after one untimed run of each that warms the page cache for
// its files: a load on the machine that comes and goes weighs on all of them alike.
// The runs of each command in the order of `commands`; nothing when a run fails.
std::optional<std::vector<std::vector<Measured>>> measure_in_turns(
    const std::vector<Command>& commands, int runs);

// The median of each figure of `runs` on its own (of an even count, the mean of the
// middle two).
Measured median_of(const std::vector<Measured>& runs);

}  // namespace ipu_profile::bench
