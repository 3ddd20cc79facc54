// Every way our executables read a full-chip profile, against the bare read of the same
// file, side by side in one run, on each profile of bench_profiles.hpp. Each figure comes from a
// fresh process: the command runs as a child, and its wall time, CPU time and peak resident size
// come from wait4(). The page cache is warm (the file was just written, and every command reads it
// once untimed first); the allocator is cold, as in a real run. Each command's runs alternate with
// runs of both bare reads, so that a load on the machine that comes and goes weighs on every side
// of its ratios. A figure is the median of its runs; a ratio is a command's median over the median
// of the bare reads that ran in turns with it; a time goal holds when both the wall and the CPU
// ratio are within it.
//   ipu_profile_ratios [--runs N] [--keep DIR]
// The same program is its own children:
//   ipu_profile_ratios --bare PATH                  bare_read() into 4 KiB pages
//   ipu_profile_ratios --bare-large-pages PATH      the same into 2 MiB pages
//   ipu_profile_ratios --report PATH                ProfileReport::read of PATH
//   ipu_profile_ratios --report-size PATH           the same, printing the report's size
//   ipu_profile_ratios --copy-report PATH           the same, then times a copy of the report
//   ipu_profile_ratios --write-profile NAME PATH    writes a benchmark profile
//   ipu_profile_ratios --write-bytes N PATH         writes N bytes to PATH as ipu-profile does
// (profile_children.hpp).

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bare_read.hpp"
#include "bench_profiles.hpp"
#include "child_runs.hpp"
#include "profile_children.hpp"

namespace {

namespace fs = std::filesystem;
using ipu_profile::bench::BenchProfile;
using ipu_profile::bench::Command;
using ipu_profile::bench::Measured;

constexpr int kDefaultRuns = 5;

struct Row {
    std::string what;
    Command command;
    double time_goal = 0;        // at most this multiple of the bare read's time; 0: none
    double peak_goal_mib = 0;    // at most this peak; 0: none
    std::string output{};        // the file the command writes, when its size is shown
    double output_goal_mib = 0;  // at most this size; 0: none
    // Whether writing as much as the command writes, with nothing to compute, is timed
    // too: for a command that writes a large output as it reads.
    bool write_timed_alone = false;
};

double mib(std::uintmax_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// "<= 1.3x: met", or "NOT met" with the ratios that are not within the goal.
std::string time_verdict(double goal, double wall_ratio, double cpu_ratio) {
    if (goal <= 0) {
        return "";
    }
    std::string verdict = format("<= %.1fx: ", goal);
    const bool wall = wall_ratio <= goal;
    const bool cpu = cpu_ratio <= goal;
    if (wall && cpu) {
        return verdict + "met";
    }
    return verdict + "NOT met (" + (wall ? "" : cpu ? "wall" : "wall, ") + (cpu ? "" : "CPU") + ")";
}

std::string limit_verdict(double goal, double value) {
    if (goal <= 0) {
        return "";
    }
    return format("<= %.0f: ", goal) + (value <= goal ? "met" : "NOT met");
}

// The bare reads of one profile, all their runs together.
struct Baselines {
    std::vector<Measured> small_pages;
    std::vector<Measured> large_pages;
};

// Runs `row` in turns with both bare reads of `path`; its line of the table, or a
// line saying it failed. The bare reads' runs are added to `baselines`.
std::string measure_row(const Row& row, const std::string& path, const char* self, int runs,
                        Baselines& baselines, bool& failed) {
    const Command bare{{self, "--bare", path}, {}};
    const Command bare_large_pages{{self, "--bare-large-pages", path}, {}};
    const auto measured =
        ipu_profile::bench::measure_in_turns({bare, bare_large_pages, row.command}, runs);
    if (!measured) {
        failed = true;
        return "| " + row.what + " | failed | | | | | | | | | |\n";
    }
    const std::vector<Measured>& small_runs = (*measured)[0];
    const std::vector<Measured>& large_runs = (*measured)[1];
    baselines.small_pages.insert(baselines.small_pages.end(), small_runs.begin(), small_runs.end());
    baselines.large_pages.insert(baselines.large_pages.end(), large_runs.begin(), large_runs.end());
    const Measured base = ipu_profile::bench::median_of(small_runs);
    const Measured large = ipu_profile::bench::median_of(large_runs);
    const Measured figure = ipu_profile::bench::median_of((*measured)[2]);
    const double wall_ratio = figure.wall_seconds / base.wall_seconds;
    const double cpu_ratio = figure.cpu_seconds / base.cpu_seconds;
    std::string output_size;
    std::string output_goal;
    if (!row.output.empty()) {
        const double size = mib(fs::file_size(row.output));
        output_size = format("%.1f", size);
        output_goal = limit_verdict(row.output_goal_mib, size);
    }
    // The peak of a child that times a part of its work is not that part's.
    const std::string peak = row.command.times_itself ? "" : format("%.0f", figure.peak_mib);
    char line[512];
    std::snprintf(line, sizeof line,
                  "| %s | %.2f | %.2f | %.2f | %.2f | %s | %.2f | %s | %s | %s | %s |\n",
                  row.what.c_str(), figure.wall_seconds, wall_ratio, figure.cpu_seconds, cpu_ratio,
                  time_verdict(row.time_goal, wall_ratio, cpu_ratio).c_str(),
                  figure.cpu_seconds / large.cpu_seconds, peak.c_str(),
                  limit_verdict(row.peak_goal_mib, figure.peak_mib).c_str(), output_size.c_str(),
                  output_goal.c_str());
    return line;
}

// The rows that read `path`, a profile of `file_mib` whose report is `report_mib`,
// each writing what it writes into `dir`.
std::vector<Row> reading_rows(const std::string& path, const fs::path& dir, double file_mib,
                              double report_mib, const char* self) {
    const std::string tool = IPU_PROFILE_EXECUTABLE;
    const auto out = [&](const char* name) { return (dir / name).string(); };
    const double report_peak = 1.05 * (file_mib + report_mib);
    const double view_peak = file_mib + 64;
    return {
        {"ProfileReport::read", {{self, "--report", path}, {}}, 1.3, report_peak},
        {"ProfileReport::read, heap on 2 MiB pages",
         {{self, "--report", path}, {"MIMALLOC_LARGE_OS_PAGES=1"}}},
        {"the report alone: a copy made in memory, timed in the process",
         {{self, "--copy-report", path}, {}, true}},
        // The suite itself, running only its GEMM case: the stand-in runner hard-links
        // the profile where the case expects its runner's, so the suite's own read of it
        // (and the checks, the report's end and the file's removal) is what is timed.
        {"hardware_e2e, GEMM case",
         {{IPU_PROFILE_SUITE_EXECUTABLE, "blocked_gemm_with_cycle_profile_works"},
          {"TMPDIR=" + dir.string(), "FAKE_RUNNER_PROFILE_LINK=" + path}},
         1.3,
         report_peak},
        {"ipu-profile summary", {{tool, "summary", path}, {}}, 1.2, view_peak},
        {"ipu-profile html",
         {{tool, "html", path, "-o", out("page.html")}, {}},
         1.2,
         view_peak,
         out("page.html"),
         10},
        {"ipu-profile csv",
         {{tool, "csv", path, "-o", out("samples.csv")}, {}},
         2.0,
         view_peak,
         out("samples.csv"),
         0,
         true},
        {"ipu-profile trace",
         {{tool, "trace", path, "-o", out("trace.pftrace")}, {}},
         2.0,
         view_peak,
         out("trace.pftrace"),
         file_mib,
         true},
    };
}

// A row that writes as many bytes as the row that wrote `output` did, the same way.
Row writing_row(const std::string& output, const char* self) {
    const std::uintmax_t bytes = fs::file_size(output);
    const std::string copy = output + ".written";
    return {format("writing %.1f MiB as ipu-profile does, nothing computed", mib(bytes)) + " (" +
                fs::path(output).filename().string() + ")",
            {{self, "--write-bytes", std::to_string(bytes), copy}, {}},
            0,
            0,
            copy};
}

// Measures every row on the profile `profile`, written into `dir`; prints its table.
bool compare_on(const BenchProfile& profile, int runs, const fs::path& dir, const char* self) {
    const fs::path file = dir / (std::string(profile.name) + ".capnp");
    const std::string path = file.string();
    // Written by a child: a spawned child starts from its parent's memory, and its
    // peak would include a report built here.
    if (!ipu_profile::bench::run_child(
            {{self, "--write-profile", std::string(profile.name), path}, {}})) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    const std::string size_file = (dir / "report-bytes").string();
    if (!ipu_profile::bench::run_child({{self, "--report-size", path}, {}}, size_file)) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    std::uintmax_t report_bytes = 0;
    std::ifstream(size_file) >> report_bytes;
    const double file_mib = mib(fs::file_size(file));
    const double report_mib = mib(report_bytes);

    std::printf(
        "profile: %.1f MiB (1472 tiles x %zu samples x %zu metadata entries, %s), its "
        "report %.1f MiB\n\n",
        file_mib, profile.shape.samples_per_tile, profile.shape.metadata_per_step,
        profile.shape.long_texts ? "long texts" : "short texts", report_mib);
    std::printf(
        "| command | wall s | wall ratio | CPU s | CPU ratio | time goal | CPU ratio, bare on 2 "
        "MiB pages | peak MiB | peak goal | output MiB | output goal |\n");
    std::printf("|---|--:|--:|--:|--:|---|--:|--:|---|--:|---|\n");
    Baselines baselines;
    bool failed = false;
    std::string lines;
    std::vector<std::string> outputs_to_match;
    for (const Row& row : reading_rows(path, dir, file_mib, report_mib, self)) {
        lines += measure_row(row, path, self, runs, baselines, failed);
        if (row.write_timed_alone && fs::exists(row.output)) {
            outputs_to_match.push_back(row.output);
        }
    }
    for (const std::string& output : outputs_to_match) {
        lines += measure_row(writing_row(output, self), path, self, runs, baselines, failed);
    }
    const Measured small = ipu_profile::bench::median_of(baselines.small_pages);
    const Measured large = ipu_profile::bench::median_of(baselines.large_pages);
    std::printf("| bare read + traversal | %.2f | 1.00 | %.2f | 1.00 | | %.2f | %.0f | | | |\n",
                small.wall_seconds, small.cpu_seconds, small.cpu_seconds / large.cpu_seconds,
                small.peak_mib);
    std::printf(
        "| bare read + traversal, 2 MiB pages | %.2f | %.2f | %.2f | %.2f | | 1.00 | %.0f | | | "
        "|\n%s\n",
        large.wall_seconds, large.wall_seconds / small.wall_seconds, large.cpu_seconds,
        large.cpu_seconds / small.cpu_seconds, large.peak_mib, lines.c_str());
    std::fflush(stdout);
    return !failed;
}

int compare(int runs, const fs::path& dir, const char* self) {
    std::printf(
        "Medians of %d runs, each command's in turns with both bare reads'. A ratio is the "
        "command's median over the median of the bare reads that ran in turns with it; a time "
        "goal holds when both its wall and its CPU ratio are within it.\n\n",
        runs);
    bool all_ran = true;
    for (const BenchProfile& profile : ipu_profile::bench::bench_profiles) {
        all_ran = compare_on(profile, runs, dir, self) && all_ran;
    }
    return all_ran ? 0 : 1;
}

// When `args` make this program one of its own children, that child's exit status.
std::optional<int> run_as_child(const std::vector<std::string_view>& args, char** argv) {
    namespace bench = ipu_profile::bench;
    const std::string_view what = args.empty() ? "" : args[0];
    if (args.size() == 2 && (what == "--bare" || what == "--bare-large-pages")) {
        return bench::bare_read(argv[2], what == "--bare-large-pages");
    }
    if (args.size() == 2 && (what == "--report" || what == "--report-size")) {
        return bench::read_report(argv[2], what == "--report-size");
    }
    if (args.size() == 2 && what == "--copy-report") {
        return bench::copy_report(argv[2]);
    }
    if (args.size() == 3 && what == "--write-profile") {
        return bench::write_bench_profile(args[1], argv[3]);
    }
    if (args.size() == 3 && what == "--write-bytes") {
        return bench::write_bytes(std::strtoull(argv[2], nullptr, 10), argv[3]);
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (const auto status = run_as_child(args, argv)) {
        return *status;
    }
    int runs = kDefaultRuns;
    std::optional<fs::path> keep;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--runs" && i + 1 < args.size()) {
            runs = std::max(1, std::atoi(argv[i + 2]));
            ++i;
        } else if (args[i] == "--keep" && i + 1 < args.size()) {
            keep = fs::path(args[i + 1]);
            ++i;
        } else {
            std::fprintf(stderr, "usage: ipu_profile_ratios [--runs N] [--keep DIR]\n");
            return 2;
        }
    }
    const fs::path dir = keep.value_or(fs::temp_directory_path() /
                                       ("ipu-profile-ratios-" + std::to_string(::getpid())));
    fs::create_directories(dir);
    const int status = compare(runs, dir, fs::read_symlink("/proc/self/exe").c_str());
    if (!keep) {
        fs::remove_all(dir);
    }
    return status;
}
