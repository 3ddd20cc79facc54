#pragma once

#include <string>

#include "bench_rows.hpp"
#include "child_runs.hpp"

namespace ipu_profile::bench {

// The lines of the benchmark's table, in Markdown.

// What a row measured: the medians of the command's runs and of the bare reads' runs
// that alternated with them, and the size of what the command wrote when its row
// shows it.
struct RowFigures {
    Measured command;
    Measured bare;
    Measured bare_large_pages;
    double output_mib = 0;
};

// The table's head: the names of its columns and the line under them.
std::string table_head();

// The lines of both bare reads, from the medians of all their runs on one profile.
std::string bare_lines(const Measured& bare, const Measured& bare_large_pages);

// The line of `row`: its figures, its ratios to the bare reads and a verdict on each
// of its goals. A time goal is met when both the wall and the CPU ratio are within it.
std::string row_line(const Row& row, const RowFigures& figures);

// The line of a row whose command failed.
std::string failed_line(const Row& row);

}  // namespace ipu_profile::bench
