// Every way of reading a full-chip profile (1472 tiles, 1000 samples each, 3
// metadata entries per step) against the bare read of the same file, side by side
// in one run. Each figure comes from a fresh process: the command runs as a child,
// and its wall time, CPU time and peak resident size come from wait4(). The page
// cache is warm (the file was just written, and every command reads it once
// untimed first); the allocator is cold, as in a real run. Each command's runs
// alternate with runs of both bare reads, so that a load on the machine that comes
// and goes weighs on every side of its ratios; each side is the best of its runs.
// The goals are judged on the CPU ratio against the bare read, which another
// program on the machine disturbs far less than the wall ratio.
//   ipu_profile_ratios [--runs N] [--keep DIR]
// The same program is its own baseline child:
//   ipu_profile_ratios --bare PATH               read PATH into fresh memory, traverse every field
//   ipu_profile_ratios --bare-large-pages PATH   the same into memory of 2 MiB pages
//   ipu_profile_ratios --report PATH             ProfileReport::read of PATH
//   ipu_profile_ratios --report-size PATH        the same, printing the report's size (untimed)

#include <capnp/serialize.h>
#include <fcntl.h>
#include <ipu_package/profile.capnp.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ipu_package/ipu_package.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/report_size.hpp"
#include "synthetic_profile.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSamplesPerTile = 1000;
constexpr std::size_t kMetadataPerStep = 3;
using ipu_package::profile_capnp::Profile;

// --- The children -------------------------------------------------------------

std::uint64_t touch(capnp::Text::Reader text) {
    return text.size();
}

// Every field of the message, each pointer followed once.
std::uint64_t traverse(Profile::Reader root) {
    std::uint64_t sum = root.getSchemaVersion() + root.getClockHz();
    for (const auto tile : root.getTiles()) {
        sum += tile.getPhysicalTile();
        for (const auto sample : tile.getSamples()) {
            const auto step = sample.getStep();
            sum += step.getLocalIndex() + step.getPhase() + step.getEpoch();
            sum += touch(step.getOperation());
            sum += static_cast<std::uint16_t>(step.getKind());
            sum += touch(step.getKernel());
            for (const auto entry : step.getMetadata()) {
                sum += touch(entry.getName()) + touch(entry.getValue());
            }
            sum += sample.getStartCycle() + sample.getEndCycle();
        }
    }
    return sum;
}

// Fresh memory for `bytes`, from the system as any heap gets a block of this size:
// an anonymous mapping, on the system's pages (4 KiB where transparent huge pages
// come only when asked for, as on our machines) unless `large_pages` asks for 2 MiB
// ones, as a heap of large pages does. Never freed: the child ends after using it.
kj::ArrayPtr<capnp::word> fresh_words(std::size_t bytes, bool large_pages) {
    constexpr std::size_t large_page = 2 << 20;
    const std::size_t mapped = bytes + large_page;
    void* start =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) {
        return {};
    }
    auto at = reinterpret_cast<std::uintptr_t>(start);
    if (large_pages) {
        at = (at + large_page - 1) / large_page * large_page;
        ::madvise(reinterpret_cast<void*>(at), bytes, MADV_HUGEPAGE);
    }
    return {reinterpret_cast<capnp::word*>(at), bytes / sizeof(capnp::word)};
}

// The baseline: the whole file read into fresh memory, then traversed in place.
int bare_read(const char* path, bool large_pages) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        std::perror(path);
        return 1;
    }
    auto words = fresh_words(static_cast<std::size_t>(status.st_size), large_pages);
    if (words.size() == 0) {
        std::perror("mmap");
        return 1;
    }
    auto* bytes = reinterpret_cast<char*>(words.begin());
    std::size_t filled = 0;
    while (filled < words.size() * sizeof(capnp::word)) {
        const ssize_t count =
            ::read(fd, bytes + filled, words.size() * sizeof(capnp::word) - filled);
        if (count <= 0) {
            std::perror(path);
            return 1;
        }
        filled += static_cast<std::size_t>(count);
    }
    ::close(fd);
    capnp::FlatArrayMessageReader message(words, ipu_package::capnp_reader_options());
    std::printf("%llu\n", static_cast<unsigned long long>(traverse(message.getRoot<Profile>())));
    return 0;
}

int write_large_profile(const char* path) {
    const ipu_profile::testing::SyntheticProfileShape shape{.samples_per_tile = kSamplesPerTile,
                                                            .metadata_per_step = kMetadataPerStep,
                                                            .hostile_names = false};
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 ||
        !ipu_package::write_profile(ipu_profile::testing::synthetic_profile(shape), 3, fd)) {
        std::perror(path);
        return 1;
    }
    return ::close(fd) == 0 ? 0 : 1;
}

// Reads PATH into a report and prints its number of tiles, or its size in bytes.
int report_read(const char* path, bool size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(path);
        return 1;
    }
    const auto report = ipu_package::ProfileReport::read(ipu_package::InputStream::from_fd(fd));
    if (!report) {
        std::fprintf(stderr, "%s\n", report.error().display().c_str());
        return 1;
    }
    std::printf("%zu\n",
                size ? ipu_package::fixtures::report_bytes(*report) : report->tiles.size());
    return 0;
}

// --- The parent -----------------------------------------------------------------

struct Measured {
    double wall_seconds = 0;
    double cpu_seconds = 0;
    double peak_mib = 0;
};

// Runs `argv` with `environment` added to ours and its standard output sent to
// `output`; nothing if it fails.
std::optional<Measured> run_child(const std::vector<std::string>& argv,
                                  const std::vector<std::string>& environment,
                                  const std::string& output = "/dev/null") {
    std::vector<char*> variables;
    for (const std::string& variable : environment) {
        variables.push_back(const_cast<char*>(variable.c_str()));
    }
    for (char** variable = environ; *variable != nullptr; ++variable) {
        variables.push_back(*variable);
    }
    variables.push_back(nullptr);
    std::vector<char*> pointers;
    for (const std::string& arg : argv) {
        pointers.push_back(const_cast<char*>(arg.c_str()));
    }
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), variables.data());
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
    const auto seconds = [](timeval t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return Measured{wall.count(), seconds(usage.ru_utime) + seconds(usage.ru_stime),
                    static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// The best (least wall time, least CPU time, least peak) of several runs.
struct Best {
    Measured figure{1e30, 1e30, 1e30};

    void add(const Measured& run) {
        figure.wall_seconds = std::min(figure.wall_seconds, run.wall_seconds);
        figure.cpu_seconds = std::min(figure.cpu_seconds, run.cpu_seconds);
        figure.peak_mib = std::min(figure.peak_mib, run.peak_mib);
    }
};

struct Command {
    std::vector<std::string> argv;
    std::vector<std::string> environment;
};

// The best of `runs` runs of each of `commands`, run in turns, after one untimed run
// of each that warms the page cache for their executables.
std::optional<std::vector<Measured>> measure_in_turns(const std::vector<Command>& commands,
                                                      int runs) {
    for (const Command& command : commands) {
        if (!run_child(command.argv, command.environment)) {
            return std::nullopt;
        }
    }
    std::vector<Best> best(commands.size());
    for (int i = 0; i < runs; ++i) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            const auto run = run_child(commands[c].argv, commands[c].environment);
            if (!run) {
                return std::nullopt;
            }
            best[c].add(*run);
        }
    }
    std::vector<Measured> figures;
    for (const Best& each : best) {
        figures.push_back(each.figure);
    }
    return figures;
}

struct Row {
    std::string what;
    Command command;
    double time_goal;        // at most this multiple of the baseline's time
    double peak_goal_mib;    // at most this peak, 0 when the row has none
    std::string output;      // the file the command writes, empty when none
    double output_goal_mib;  // at most this size, 0 when the row has none
};

double mib(std::uintmax_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

const char* verdict(bool met) {
    return met ? "met" : "NOT met";
}

int compare(int runs, const fs::path& dir, const char* self) {
    const fs::path profile = dir / "profile.capnp";
    // Written by a child: a spawned child starts from its parent's memory, and its
    // peak would include the half gigabyte of a report built here.
    if (!run_child({self, "--write", profile.string()}, {})) {
        std::fprintf(stderr, "cannot write %s\n", profile.c_str());
        return 1;
    }
    const double file_mib = mib(fs::file_size(profile));
    // The report's own size, which the reader's peak is judged against.
    const std::string report_size = (dir / "report-bytes").string();
    if (!run_child({self, "--report-size", profile.string()}, {}, report_size)) {
        std::fprintf(stderr, "cannot read %s\n", profile.c_str());
        return 1;
    }
    std::ifstream size_text(report_size);
    std::uintmax_t report_bytes = 0;
    size_text >> report_bytes;
    const double report_mib = mib(report_bytes);
    const std::string tool = IPU_PROFILE_EXECUTABLE;
    const std::string path = profile.string();
    const auto out = [&](const char* name) { return (dir / name).string(); };

    // The goals are judged against the bare read as a plain program makes it, into a
    // block from the system on 4 KiB pages: the reference the goals were set by. Our
    // executables' heap of large pages speeds up what they read into, so each is also
    // set beside the same read into 2 MiB pages, which gains from them alike.
    const Command bare{{self, "--bare", path}, {}};
    const Command bare_large_pages{{self, "--bare-large-pages", path}, {}};
    const std::vector<Row> rows = {
        {"ProfileReport::read",
         {{self, "--report", path}, {}},
         1.3,
         1.05 * (file_mib + report_mib),
         "",
         0},
        {"ProfileReport::read, 4 KiB pages",
         {{self, "--report", path}, {"MIMALLOC_LARGE_OS_PAGES=0"}},
         0,
         0,
         "",
         0},
        {"ipu-profile summary", {{tool, "summary", path}, {}}, 1.2, file_mib + 64, "", 0},
        {"ipu-profile html",
         {{tool, "html", path, "-o", out("page.html")}, {}},
         1.2,
         file_mib + 64,
         out("page.html"),
         10},
        {"ipu-profile csv",
         {{tool, "csv", path, "-o", out("samples.csv")}, {}},
         2.0,
         file_mib + 64,
         "",
         0},
        {"ipu-profile trace",
         {{tool, "trace", path, "-o", out("trace.pftrace")}, {}},
         2.0,
         file_mib + 64,
         out("trace.pftrace"),
         file_mib},
    };

    std::printf(
        "profile: %.1f MiB (1472 tiles x %zu samples x %zu metadata entries), its report %.1f "
        "MiB; best of %d runs, each command's in turns with both bare reads'; goals judged on "
        "the CPU ratio against the bare read\n\n",
        file_mib, kSamplesPerTile, kMetadataPerStep, report_mib, runs);
    std::printf(
        "| command | wall s | wall ratio | CPU s | CPU ratio | time goal | CPU ratio, bare on 2 "
        "MiB pages | peak MiB | peak goal | output MiB | output goal |\n");
    std::printf("|---|--:|--:|--:|--:|---|--:|--:|---|--:|---|\n");
    Best baseline;
    Best baseline_large_pages;
    std::string lines;
    int failures = 0;
    for (const Row& row : rows) {
        const auto figures = measure_in_turns({bare, bare_large_pages, row.command}, runs);
        if (!figures) {
            lines += "| " + row.what + " | failed | | | | | | | | | |\n";
            ++failures;
            continue;
        }
        const Measured& bare_figure = (*figures)[0];
        const Measured& large_pages_figure = (*figures)[1];
        const Measured& figure = (*figures)[2];
        baseline.add(bare_figure);
        baseline_large_pages.add(large_pages_figure);
        const double wall_ratio = figure.wall_seconds / bare_figure.wall_seconds;
        const double cpu_ratio = figure.cpu_seconds / bare_figure.cpu_seconds;
        const double strict_ratio = figure.cpu_seconds / large_pages_figure.cpu_seconds;
        std::string peak_goal;
        if (row.peak_goal_mib > 0) {
            peak_goal = "<= " + std::to_string(static_cast<int>(row.peak_goal_mib));
            peak_goal += ": ";
            peak_goal += verdict(figure.peak_mib <= row.peak_goal_mib);
        }
        std::string output_size;
        std::string output_goal;
        if (!row.output.empty()) {
            const double size = mib(fs::file_size(row.output));
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", size);
            output_size = text;
            std::snprintf(text, sizeof text, "<= %.0f: ", row.output_goal_mib);
            output_goal = text;
            output_goal += verdict(size <= row.output_goal_mib);
        }
        std::string time_goal;
        if (row.time_goal > 0) {
            char text[32];
            std::snprintf(text, sizeof text, "<= %.1fx: ", row.time_goal);
            time_goal = text;
            time_goal += verdict(cpu_ratio <= row.time_goal);
        }
        char line[512];
        std::snprintf(line, sizeof line,
                      "| %s | %.2f | %.2f | %.2f | %.2f | %s | %.2f | %.0f | %s | %s | %s |\n",
                      row.what.c_str(), figure.wall_seconds, wall_ratio, figure.cpu_seconds,
                      cpu_ratio, time_goal.c_str(), strict_ratio, figure.peak_mib,
                      peak_goal.c_str(), output_size.c_str(), output_goal.c_str());
        lines += line;
    }
    const Measured& bare_best = baseline.figure;
    const Measured& large_best = baseline_large_pages.figure;
    std::printf("| bare read + traversal | %.2f | 1.00 | %.2f | 1.00 | | %.2f | %.0f | | | |\n",
                bare_best.wall_seconds, bare_best.cpu_seconds,
                bare_best.cpu_seconds / large_best.cpu_seconds, bare_best.peak_mib);
    std::printf(
        "| bare read + traversal, 2 MiB pages | %.2f | %.2f | %.2f | %.2f | | 1.00 | %.0f | | | "
        "|\n%s",
        large_best.wall_seconds, large_best.wall_seconds / bare_best.wall_seconds,
        large_best.cpu_seconds, large_best.cpu_seconds / bare_best.cpu_seconds, large_best.peak_mib,
        lines.c_str());
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 2 && (args[0] == "--bare" || args[0] == "--bare-large-pages")) {
        return bare_read(argv[2], args[0] == "--bare-large-pages");
    }
    if (args.size() == 2 && args[0] == "--write") {
        return write_large_profile(argv[2]);
    }
    if (args.size() == 2 && (args[0] == "--report" || args[0] == "--report-size")) {
        return report_read(argv[2], args[0] == "--report-size");
    }
    int runs = 3;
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
