#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ipu_profile::bench {

// What one run of a child process cost, from wait4(): wall time from its start to its
// end, CPU time (user and system, its own children's included) and peak resident size.
struct Measured {
    double wall_seconds = 0;
    double cpu_seconds = 0;
    double peak_mib = 0;
};

// A command to run as a child: its arguments (the first an executable's path) and the
// variables added to the parent's environment.
struct Command {
    std::vector<std::string> argv;
    std::vector<std::string> environment;
    // Whether the child times the part of its work that counts itself, and prints its
    // wall and CPU seconds as the last line of its standard output: they then stand
    // for the whole process's.
    bool times_itself = false;
};

// Runs `command` with its standard output sent to the file `output` (to a file of its
// own when the command times itself); nothing when it cannot be started, ends other
// than with status 0, or does not print its times when it should.
std::optional<Measured> run_child(const Command& command, const std::string& output = "/dev/null");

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
