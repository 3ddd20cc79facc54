#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ipu_profile {

// The timeline of one tile as the heat map page carries it: a string of digits that
// stays short however many samples the tile has.
//
// Each entry is a sample, or, once the tile has more samples than kMaxDigits holds,
// a group of samples_per_entry() consecutive samples (a power of two; the last group
// may hold fewer), drawn from its earliest start to its latest end and named after
// its longest member. An entry is two or three numbers:
//   name * 2 + (1 if a gap follows, else 0)
//   the gap: the entry's start minus the previous entry's end (0 before the first),
//            zigzag-coded (0, -1, 1, -2, ... as 0, 1, 2, 3, ...); only when flagged
//   the entry's cycles: end minus start
// A number is written as base64 digits (A-Z a-z 0-9 + /) of five bits each, lowest
// first, with the digit's value plus 32 when more digits follow.
class TileTimeline {
  public:
    // The digits a tile may take; past them, entries are merged two by two.
    static constexpr std::size_t kMaxDigits = 5000;

    // Adds a sample covering `cycles` from `start_cycle`, named `name`.
    void add(std::uint64_t start_cycle, std::uint64_t cycles, std::uint32_t name);

    // The digits of every sample added so far.
    std::string digits() const;

    std::uint64_t samples_per_entry() const { return samples_per_entry_; }

  private:
    struct Entry {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        std::uint32_t name = 0;
        std::uint64_t samples = 0;
    };

    static Entry merged(const Entry& first, const Entry& second);
    void append(const Entry& entry, std::string& digits, std::uint64_t& previous_end) const;
    std::vector<Entry> decoded() const;
    void merge_entries_in_pairs();

    std::string digits_;
    std::uint64_t previous_end_ = 0;
    std::uint64_t samples_per_entry_ = 1;
    Entry pending_;  // the samples of a group not yet complete
};

}  // namespace ipu_profile
