#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "child_runs.hpp"

namespace ipu_profile::bench {

// A row of the benchmark's table: a command that reads a profile, and what it is held
// to.
struct Row {
    std::string what;
    Command command;
    double time_goal = 0;        // at most this multiple of the bare read's time; 0: none
    double peak_goal_mib = 0;    // at most this peak; 0: none
    std::string output = {};     // the file the command writes, when its size is shown
    double output_goal_mib = 0;  // at most this size; 0: none
    // Whether writing as much as the command writes, with nothing to compute, is timed
    // too: for a command that writes a large output as it reads.
    bool write_timed_alone = false;
};

// The rows that read the profile at `path`, a file of `file_mib` whose report is
// `report_mib`, each writing what it writes into `dir`; `self` is this program, which
// is its own children (profile_children.hpp).
std::vector<Row> reading_rows(const std::string& path, const std::filesystem::path& dir,
                              double file_mib, double report_mib, const std::string& self);

// A row that writes as many bytes as the row that wrote `output` did, the way
// ipu-profile writes, with nothing computed.
Row writing_row(const std::string& output, const std::string& self);

}  // namespace ipu_profile::bench
