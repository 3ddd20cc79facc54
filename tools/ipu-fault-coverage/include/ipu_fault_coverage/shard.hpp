#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace ipu_fault_coverage {

inline constexpr std::uint32_t max_shards = 100000;

// One of `count` disjoint parts of a sample, numbered from 1. The sample is drawn
// whole, and its runs, numbered from 0 in the sample's order (its faults, then its
// card defects), are dealt out in turn: run R belongs to part R mod count + 1. So
// the parts together hold every run exactly once, and each holds its share of
// faults and of defects.
struct Shard {
    std::uint32_t index = 1;
    std::uint32_t count = 1;

    friend bool operator==(const Shard&, const Shard&) = default;
};

// "K/N".
std::string shard_text(Shard shard);

// The part that `text` names as "K/N": two decimal numbers without sign or
// leading zeros. Refused, in this order of checks, with a phrase to follow the
// quoted text:
// - "is not K/N, part K of N parts" when it is not two such numbers around one "/";
// - "names no part (K/N needs 1 <= K <= N <= 100000)" when they are out of range.
std::expected<Shard, std::string> parse_shard(std::string_view text);

// The numbers, in ascending order, of the runs of a sample of `runs` runs that
// `shard` holds: none when the shard's number is above `runs`.
std::vector<std::size_t> shard_part(std::size_t runs, Shard shard);

}  // namespace ipu_fault_coverage
