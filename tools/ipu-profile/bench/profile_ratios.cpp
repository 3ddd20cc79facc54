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
#include <exception>
#include <filesystem>
#include <ipu_process/child_process.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bare_read.hpp"
#include "bench_profiles.hpp"
#include "bench_rows.hpp"
#include "child_runs.hpp"
#include "profile_children.hpp"
#include "ratio_table.hpp"

namespace {

namespace fs = std::filesystem;
namespace bench = ipu_profile::bench;
using bench::BenchProfile;
using bench::Measured;
using bench::Row;

constexpr int kDefaultRuns = 5;

double mib(std::uintmax_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// A benchmark profile written to a file, and the sizes of the file and of its report.
struct ProfileFile {
    std::string path;
    double file_mib = 0;
    double report_mib = 0;
};

// Writes `profile` into `dir` and measures its report, each in a child of its own: a
// child starts from its parent's memory, and its peak would include a report built
// here. Nothing, with a line on standard error, when either fails.
std::optional<ProfileFile> write_profile(const BenchProfile& profile, const fs::path& dir,
                                         const std::string& self) {
    const std::string path = (dir / (std::string(profile.name) + ".capnp")).string();
    const auto written =
        ipu_process::run_child(self, {"--write-profile", std::string(profile.name), path});
    if (!written || written->exit_code != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(),
                     (written ? written->err : written.error()).c_str());
        return std::nullopt;
    }
    const auto sized = ipu_process::run_child(self, {"--report-size", path});
    if (!sized || sized->exit_code != 0) {
        std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(),
                     (sized ? sized->err : sized.error()).c_str());
        return std::nullopt;
    }
    return ProfileFile{path, mib(fs::file_size(path)),
                       mib(std::strtoull(sized->out.c_str(), nullptr, 10))};
}

// The runs of the bare reads of one profile, all rows' together.
struct Baselines {
    std::vector<Measured> bare;
    std::vector<Measured> bare_large_pages;
};

// Runs `row` in turns with both bare reads of `path` and adds the bare reads' runs to
// `baselines`. Its line of the table, and whether it ran.
std::pair<std::string, bool> measure_row(const Row& row, const std::string& path, int runs,
                                         const std::string& self, Baselines& baselines) {
    const bench::Command bare{self, {"--bare", path}};
    const bench::Command bare_large_pages{self, {"--bare-large-pages", path}};
    const auto measured = bench::measure_in_turns({bare, bare_large_pages, row.command}, runs);
    if (!measured) {
        return {bench::failed_line(row), false};
    }
    const std::vector<Measured>& bare_runs = (*measured)[0];
    const std::vector<Measured>& large_runs = (*measured)[1];
    const std::vector<Measured>& command_runs = (*measured)[2];
    baselines.bare.insert(baselines.bare.end(), bare_runs.begin(), bare_runs.end());
    baselines.bare_large_pages.insert(baselines.bare_large_pages.end(), large_runs.begin(),
                                      large_runs.end());
    const bench::RowFigures figures{
        bench::median_of(command_runs), bench::median_of(bare_runs), bench::median_of(large_runs),
        row.output.empty() || !fs::exists(row.output) ? 0 : mib(fs::file_size(row.output))};
    return {bench::row_line(row, figures), true};
}

// Measures every row on `file`, then the writes of the commands that write as they
// read; prints the table. Whether every row ran.
bool measure_rows(const ProfileFile& file, int runs, const fs::path& dir, const std::string& self) {
    Baselines baselines;
    bool all_ran = true;
    std::string lines;
    std::vector<Row> writing;
    for (const Row& row :
         bench::reading_rows(file.path, dir, file.file_mib, file.report_mib, self)) {
        const auto [line, ran] = measure_row(row, file.path, runs, self, baselines);
        lines += line;
        all_ran = ran && all_ran;
        if (ran && row.write_timed_alone) {
            writing.push_back(bench::writing_row(row.output, self));
        }
    }
    for (const Row& row : writing) {
        const auto [line, ran] = measure_row(row, file.path, runs, self, baselines);
        lines += line;
        all_ran = ran && all_ran;
    }
    // The bare reads' lines come first, from every run of them (none when no row ran).
    const std::string bare_lines =
        baselines.bare.empty() ? ""
                               : bench::bare_lines(bench::median_of(baselines.bare),
                                                   bench::median_of(baselines.bare_large_pages));
    std::printf("%s%s%s\n", bench::table_head().c_str(), bare_lines.c_str(), lines.c_str());
    return all_ran;
}

// Prints the table of every benchmark profile, measured in `dir`. Whether every row ran.
bool compare(int runs, const fs::path& dir, const std::string& self) {
    std::printf(
        "Medians of %d runs, each command's in turns with both bare reads'. A ratio is the "
        "command's median over the median of the bare reads that ran in turns with it; a time "
        "goal holds when both its wall and its CPU ratio are within it.\n\n",
        runs);
    bool all_ran = true;
    for (const BenchProfile& profile : bench::bench_profiles) {
        const auto file = write_profile(profile, dir, self);
        if (!file) {
            all_ran = false;
            continue;
        }
        std::printf(
            "profile: %.1f MiB (1472 tiles x %zu samples x %zu metadata entries, %s), its "
            "report %.1f MiB\n\n",
            file->file_mib, profile.shape.samples_per_tile, profile.shape.metadata_per_step,
            profile.shape.long_texts ? "long texts" : "short texts", file->report_mib);
        std::fflush(stdout);
        all_ran = measure_rows(*file, runs, dir, self) && all_ran;
        std::fflush(stdout);
    }
    return all_ran;
}

// When `args` make this program one of its own children, that child's exit status.
std::optional<int> run_as_child(const std::vector<std::string_view>& args, char** argv) {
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

// The options of a run of the benchmark itself; nothing when `args` are not valid.
struct Options {
    int runs = kDefaultRuns;
    std::optional<fs::path> keep;
};

std::optional<Options> parse_options(const std::vector<std::string_view>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 == args.size()) {
            return std::nullopt;
        }
        if (args[i] == "--runs") {
            options.runs = std::max(1, std::atoi(std::string(args[i + 1]).c_str()));
        } else if (args[i] == "--keep") {
            options.keep = fs::path(args[i + 1]);
        } else {
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (const auto status = run_as_child(args, argv)) {
        return *status;
    }
    const auto options = parse_options(args);
    if (!options) {
        std::fprintf(stderr, "usage: ipu_profile_ratios [--runs N] [--keep DIR]\n");
        return 2;
    }
    const fs::path dir = options->keep.value_or(
        fs::temp_directory_path() / ("ipu-profile-ratios-" + std::to_string(::getpid())));
    bool all_ran = false;
    try {
        fs::create_directories(dir);
        all_ran = compare(options->runs, dir, fs::read_symlink("/proc/self/exe").string());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "ipu_profile_ratios: %s\n", failure.what());
    }
    if (!options->keep) {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    return all_ran ? 0 : 1;
}
