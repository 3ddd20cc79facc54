#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace ipu_fault_coverage {

inline constexpr std::string_view usage_line =
    "usage: ipu-fault-coverage [--faults N] [--defects D] [--seed S] [--jobs J] "
    "[--goals all|runners]";

// Which goals decide the exit status: all of them, or only that every runner ends
// by its own checks (for samples too small to measure coverage, such as the one
// run under the sanitizers).
enum class HeldGoals { all, runners };

// The seed of the sample the README's coverage table comes from.
inline constexpr std::uint64_t default_seed = 2026;
inline constexpr std::uint32_t default_faults = 1000;

struct CoverageOptions {
    // How many faults to draw from the device's fault space.
    std::uint32_t faults = default_faults;
    // How many card defects of each kind to draw over the whole card.
    std::uint32_t defects = 0;
    // The seed of the draw: the same seed draws the same faults.
    std::uint64_t seed = default_seed;
    // How many suites run at once; 0 means one per processor.
    unsigned jobs = 0;
    HeldGoals goals = HeldGoals::all;
    bool help = false;
};

// Parses the arguments after the program's name: --faults N (1 to 100000),
// --defects D (0 to 100000), --seed S (unsigned 64-bit, decimal or hexadecimal after "0x"), --jobs
// J (1 to 64), --goals all|runners, --help. Fails with one sentence saying what is wrong; the
// caller adds the usage line.
std::expected<CoverageOptions, std::string> parse_command_line(
    std::span<const std::string_view> args);

}  // namespace ipu_fault_coverage
