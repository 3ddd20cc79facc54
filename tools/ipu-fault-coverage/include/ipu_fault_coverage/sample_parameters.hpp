#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ipu_fault_coverage {

// Which goals decide the exit status: all of them, or only that every runner ends
// by its own checks (for samples too small to measure coverage, such as the one
// run under the sanitizers).
enum class HeldGoals { all, runners };

// "all", "runners".
std::string_view held_goals_name(HeldGoals goals);

// The goals named `name` as held_goals_name() writes them; nullopt for any other text.
std::optional<HeldGoals> held_goals_named(std::string_view name);

// The seed of the sample the README's coverage table comes from.
inline constexpr std::uint64_t default_seed = 2026;
inline constexpr std::uint32_t default_faults = 1000;
inline constexpr std::uint32_t max_faults = 100000;
inline constexpr std::uint32_t max_defects = 100000;

// What a sample is: what it draws and what it is held to. Two runs with the same
// parameters draw the same faults and defects and run each the same way.
struct SampleParameters {
    // How many faults to draw from the device's fault space, 1 to max_faults.
    std::uint32_t faults = default_faults;
    // How many card defects of each kind to draw over the whole card, 0 to max_defects.
    std::uint32_t defects = 0;
    // The seed of the draw: the same seed draws the same faults.
    std::uint64_t seed = default_seed;
    HeldGoals goals = HeldGoals::all;

    friend bool operator==(const SampleParameters&, const SampleParameters&) = default;
};

}  // namespace ipu_fault_coverage
