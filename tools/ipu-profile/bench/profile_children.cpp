/*
 * Holds the work the benchmark runs in its own executable as child processes. One function writes
 * a named synthetic profile to a file, and another reads a profile's report and prints its size or
 * tile count. A third times only an in-memory copy of the report, printing its times last so the
 * parent can use them. The last writes a given number of bytes through write_output_file. Each
 * returns 0 on success and 1 with a line on standard error on failure.
 */
#include "profile_children.hpp"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ipu_package/ipu_package.hpp>
#include <optional>
#include <string>

#include "bench_profiles.hpp"
#include "ipu_profile/profile_files.hpp"
#include "support/report_size.hpp"

namespace ipu_profile::bench {
namespace {

// The report of the profile at `path`; nothing, with a line on standard error, when it
// cannot be read.
std::optional<ipu_package::ProfileReport> report_of(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(path);
        return std::nullopt;
    }
    auto report = ipu_package::ProfileReport::read(ipu_package::InputStream::from_fd(fd));
    if (!report) {
        std::fprintf(stderr, "%s: %s\n", path, report.error().display().c_str());
        return std::nullopt;
    }
    return std::move(*report);
}

// CPU seconds used so far by the whole process, with nanoseconds as the fraction.
double process_cpu_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int write_bench_profile(std::string_view name, const char* path) {
    // Looks the name up among the benchmark's profiles, such as "short-texts". An unknown name
    // writes nothing and returns 1.
    const auto profile = std::ranges::find(bench_profiles, name, &BenchProfile::name);
    if (profile == std::end(bench_profiles)) {
        std::fprintf(stderr, "no benchmark profile is named %.*s\n", static_cast<int>(name.size()),
                     name.data());
        return 1;
    }
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || !ipu_package::write_profile(testing::synthetic_profile(profile->shape), 3, fd)) {
        std::perror(path);
        return 1;
    }
    // A close that fails also counts as a failed write.
    return ::close(fd) == 0 ? 0 : 1;
}

int read_report(const char* path, bool print_size) {
    const auto report = report_of(path);
    if (!report) {
        return 1;
    }
    // print_size chooses between the report's size in bytes and its count of tiles.
    std::printf("%zu\n",
                print_size ? ipu_package::fixtures::report_bytes(*report) : report->tiles.size());
    return 0;
}

int copy_report(const char* path) {
    const auto report = report_of(path);
    if (!report) {
        return 1;
    }
    // The clocks start only after the report has been read from the file. The inner block destroys
    // the copy before they stop, so the time covers making and freeing the copy. The last printed
    // line is "wall cpu", which own_times reads.
    const auto wall_start = std::chrono::steady_clock::now();
    const double cpu_start = process_cpu_seconds();
    std::size_t tiles = 0;
    {
        const ipu_package::ProfileReport copy = *report;
        tiles = copy.tiles.size();
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_start;
    std::printf("%zu tiles\n%.6f %.6f\n", tiles, wall.count(), process_cpu_seconds() - cpu_start);
    return 0;
}

int write_bytes(std::uintmax_t bytes, const char* path) {
    // Writes in blocks of 1 MiB of 'x'. For 2.5 MiB that means blocks of 1 MiB, 1 MiB and 0.5 MiB.
    const std::string block(std::size_t{1} << 20, 'x');
    const auto written =
        write_output_file(path, [&](std::ostream& out) -> std::expected<void, std::string> {
            for (std::uintmax_t left = bytes; left > 0;) {
                const std::size_t count = std::min<std::uintmax_t>(left, block.size());
                out.write(block.data(), static_cast<std::streamsize>(count));
                left -= count;
            }
            return {};
        });
    // Any error write_output_file gives back is printed as it stands.
    if (!written) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        return 1;
    }
    return 0;
}

}  // namespace ipu_profile::bench
