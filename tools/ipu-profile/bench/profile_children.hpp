#pragma once

#include <cstdint>
#include <string_view>

namespace ipu_profile::bench {

// The children that read and write profiles as our executables do. Each returns the
// process's exit status: 0, or 1 with a line on standard error when it fails.

// Writes the benchmark profile named `name` (see bench_profiles) to `path`.
int write_bench_profile(std::string_view name, const char* path);

// Reads the profile at `path` with ProfileReport::read, and prints the number of its
// tiles, or with `print_size` the bytes its report owns.
int read_report(const char* path, bool print_size);

// Reads the profile at `path` into a report, then copies the report and lets the copy
// go, timing that alone: what a report of this profile costs by itself (its
// allocations, the fresh pages under them, the writes, its end), without reading or
// checking anything. Prints the copy's wall and CPU seconds on its last line.
int copy_report(const char* path);

// Writes `bytes` bytes to `path` the way ipu-profile writes its outputs (in blocks of
// 1 MiB, to a new file next to the path that then replaces it), with nothing to compute.
int write_bytes(std::uintmax_t bytes, const char* path);

}  // namespace ipu_profile::bench
