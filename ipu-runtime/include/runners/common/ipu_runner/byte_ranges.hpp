#pragma once

#include <span>
#include <vector>

#include "ipu_card/codelet.hpp"

namespace ipu_runner {

// Sets of tile SRAM addresses kept as ranges in address order, disjoint and not
// touching, with no empty range.

// The addresses of `ranges` (in any order, possibly overlapping) as such a set.
std::vector<ipu_card::ByteRange> merged_ranges(std::vector<ipu_card::ByteRange> ranges);

// The addresses of `ranges` that lie in none of `removed`, as such a set.
std::vector<ipu_card::ByteRange> ranges_without(std::vector<ipu_card::ByteRange> ranges,
                                                std::span<const ipu_card::ByteRange> removed);

// The total length of `ranges`.
std::uint64_t total_bytes(std::span<const ipu_card::ByteRange> ranges);

}  // namespace ipu_runner
