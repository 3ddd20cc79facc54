#pragma once

#include <string_view>

#include "synthetic_profile.hpp"

namespace ipu_profile::bench {

// A profile of the benchmark: its name, which its file and its child are given, and
// its shape.
struct BenchProfile {
    std::string_view name;
    testing::SyntheticProfileShape shape;
};

// The shape our GEMM runner writes (1000 samples a tile, three short metadata entries
// a step), and one of other proportions (fewer samples, six metadata entries, every
// text spelt out at length, as another tool may write them).
inline constexpr BenchProfile bench_profiles[] = {
    {"short-texts", {.samples_per_tile = 1000, .metadata_per_step = 3, .long_texts = false}},
    {"long-texts", {.samples_per_tile = 320, .metadata_per_step = 6, .long_texts = true}},
};

}  // namespace ipu_profile::bench
