/*
 * Builds the benchmark's Markdown table, one newline-ended string per line, so that callers can
 * join them in any order. There is a head, two lines for the bare reads, and one line per row with
 * its ratios and a verdict on each goal. Lines are formatted with snprintf into fixed buffers.
 */
#include "ratio_table.hpp"

#include <cstdio>

namespace ipu_profile::bench {
namespace {

// Formats one double with a printf pattern; output longer than 63 characters is cut by snprintf.
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// "<= 1.3x: met", or "NOT met" with the ratios that are not within the goal.
std::string time_verdict(double goal, double wall_ratio, double cpu_ratio) {
    // A goal of 0 or less means the row has none, and its cell stays empty.
    if (goal <= 0) {
        return "";
    }
    const std::string verdict = format("<= %.1fx: ", goal);
    const bool wall = wall_ratio <= goal;
    const bool cpu = cpu_ratio <= goal;
    if (wall && cpu) {
        return verdict + "met";
    }
    // With goal 1.3, wall ratio 1.5 and CPU ratio 1.2, this gives "<= 1.3x: NOT met (wall)"; if
    // both fail, "(wall, CPU)".
    return verdict + "NOT met (" + (wall ? "" : cpu ? "wall" : "wall, ") + (cpu ? "" : "CPU") + ")";
}

std::string limit_verdict(double goal, double value) {
    if (goal <= 0) {
        return "";
    }
    // Limits print as whole numbers: goal 900 and value 950 give "<= 900: NOT met".
    return format("<= %.0f: ", goal) + (value <= goal ? "met" : "NOT met");
}

}  // namespace

std::string table_head() {
    return "| command | wall s | wall ratio | CPU s | CPU ratio | time goal | CPU ratio, bare on 2 "
           "MiB pages | peak MiB | peak goal | output MiB | output goal |\n"
           "|---|--:|--:|--:|--:|---|--:|--:|---|--:|---|\n";
}

// The two bare reads are compared with each other: the 4 KiB line's last ratio is its CPU over the
// 2 MiB read's, and the 2 MiB line shows its wall and CPU over the 4 KiB read's.
std::string bare_lines(const Measured& bare, const Measured& bare_large_pages) {
    char lines[512];
    std::snprintf(lines, sizeof lines,
                  "| bare read + traversal | %.2f | 1.00 | %.2f | 1.00 | | %.2f | %.0f | | | |\n"
                  "| bare read + traversal, 2 MiB pages | %.2f | %.2f | %.2f | %.2f | | 1.00 | "
                  "%.0f | | | |\n",
                  bare.wall_seconds, bare.cpu_seconds,
                  bare.cpu_seconds / bare_large_pages.cpu_seconds, bare.peak_mib,
                  bare_large_pages.wall_seconds, bare_large_pages.wall_seconds / bare.wall_seconds,
                  bare_large_pages.cpu_seconds, bare_large_pages.cpu_seconds / bare.cpu_seconds,
                  bare_large_pages.peak_mib);
    return lines;
}

std::string row_line(const Row& row, const RowFigures& figures) {
    const Measured& command = figures.command;
    const double wall_ratio = command.wall_seconds / figures.bare.wall_seconds;
    const double cpu_ratio = command.cpu_seconds / figures.bare.cpu_seconds;
    const bool shows_output = !row.output.empty();
    // The peak of a child that times a part of its work is not that part's.
    const bool shows_peak = !row.command.times_itself;
    char line[512];
    // The strings from format() and the verdicts live until the end of this full expression, so
    // their c_str() pointers stay valid through snprintf.
    std::snprintf(
        line, sizeof line, "| %s | %.2f | %.2f | %.2f | %.2f | %s | %.2f | %s | %s | %s | %s |\n",
        row.what.c_str(), command.wall_seconds, wall_ratio, command.cpu_seconds, cpu_ratio,
        time_verdict(row.time_goal, wall_ratio, cpu_ratio).c_str(),
        command.cpu_seconds / figures.bare_large_pages.cpu_seconds,
        shows_peak ? format("%.0f", command.peak_mib).c_str() : "",
        limit_verdict(row.peak_goal_mib, command.peak_mib).c_str(),
        shows_output ? format("%.1f", figures.output_mib).c_str() : "",
        shows_output ? limit_verdict(row.output_goal_mib, figures.output_mib).c_str() : "");
    return line;
}

std::string failed_line(const Row& row) {
    // Keeps the head's eleven cells, so the Markdown table stays aligned.
    return "| " + row.what + " | failed | | | | | | | | | |\n";
}

}  // namespace ipu_profile::bench
