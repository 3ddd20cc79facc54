/*
 * Encodes a tile's timeline as compact text made of variable-length base-32 digits. Each entry is
 * a name with a gap flag, an optional zigzag gap from the previous entry's end, and a length. add
 * groups samples_per_entry_ samples into one merged entry. Whenever the text exceeds kMaxDigits,
 * it decodes everything, doubles samples_per_entry_ and re-encodes the entries merged in pairs, so
 * the text stays bounded while the detail coarsens. digits() also includes a partial group;
 * decoded() reads back only the committed entries.
 */
#include "ipu_profile/tile_timeline.hpp"

#include <algorithm>
#include <string_view>

namespace ipu_profile {
namespace {

// Each character stands for its index: 0 to 31 ends a number, and 32 to 63 carries five bits with
// more to follow.
constexpr std::string_view digit_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned kMoreFollow = 32;

// The most digits of a number below 2^64, five bits each.
constexpr std::size_t kMostDigits = 13;

// Writes `number`'s digits at `at`; returns the place after them.
char* put_number(char* at, std::uint64_t number) {
    // Writes the least significant five bits first. For example, 100 gives digit 4 with the
    // continuation bit (36), then 3.
    do {
        unsigned digit = number % kMoreFollow;
        number /= kMoreFollow;
        if (number != 0) {
            digit += kMoreFollow;
        }
        *at++ = digit_alphabet[digit];
    } while (number != 0);
    return at;
}

// Advances `at` past the digits read, so consecutive calls read consecutive numbers.
std::uint64_t read_number(std::string_view digits, std::size_t& at) {
    std::uint64_t number = 0;
    unsigned shift = 0;
    for (;;) {
        const auto digit = static_cast<unsigned>(digit_alphabet.find(digits[at++]));
        number |= std::uint64_t{digit % kMoreFollow} << shift;
        if (digit < kMoreFollow) {
            return number;
        }
        shift += 5;
    }
}

std::uint64_t zigzag(std::int64_t value) {
    // -(value+1) avoids overflowing on the most negative value. Small magnitudes stay small: -1
    // maps to 1, 1 to 2 and -2 to 3.
    return value < 0 ? (static_cast<std::uint64_t>(-(value + 1)) << 1) | 1
                     : static_cast<std::uint64_t>(value) << 1;
}

std::int64_t unzigzag(std::uint64_t value) {
    return (value & 1) != 0 ? -static_cast<std::int64_t>(value >> 1) - 1
                            : static_cast<std::int64_t>(value >> 1);
}

}  // namespace

void TileTimeline::add(std::uint64_t start_cycle, std::uint64_t cycles, std::uint32_t name) {
    const Entry sample{
        .start = start_cycle, .end = start_cycle + cycles, .name = name, .samples = 1};
    // At one sample per entry there is no grouping, so the sample is written at once.
    if (samples_per_entry_ == 1) {
        append(sample, digits_, previous_end_);
    } else {
        pending_ = pending_.samples == 0 ? sample : merged(pending_, sample);
        if (pending_.samples < samples_per_entry_) {
            return;
        }
        append(pending_, digits_, previous_end_);
        pending_ = {};
    }
    // This is a loop because one halving may still leave the text over the limit.
    while (digits_.size() > kMaxDigits) {
        merge_entries_in_pairs();
    }
}

std::string TileTimeline::digits() const {
    std::string all = digits_;
    // The partial group is added to a copy, with a local previous end, so digits() stays const and
    // later appends still measure gaps from the last committed entry.
    if (pending_.samples > 0) {
        std::uint64_t previous_end = previous_end_;
        append(pending_, all, previous_end);
    }
    return all;
}

TileTimeline::Entry TileTimeline::merged(const Entry& first, const Entry& second) {
    // The merged entry keeps the name of the longer entry; on equal lengths it keeps the first
    // entry's name.
    const bool second_longer = second.end - second.start > first.end - first.start;
    return {.start = std::min(first.start, second.start),
            .end = std::max(first.end, second.end),
            .name = second_longer ? second.name : first.name,
            .samples = first.samples + second.samples};
}

void TileTimeline::append(const Entry& entry, std::string& digits,
                          std::uint64_t& previous_end) const {
    // The gap is signed because an entry can start before the previous one ended.
    const auto gap =
        static_cast<std::int64_t>(entry.start) - static_cast<std::int64_t>(previous_end);
    // The entry's numbers put together first, then added at once.
    char numbers[3 * kMostDigits];
    // The low bit flags a nonzero gap, which saves a number for back-to-back entries. For name 5
    // starting at 120 after an end of 100, this writes 11, then zigzag(20) = 40, then the length.
    char* end = put_number(numbers, std::uint64_t{entry.name} * 2 + (gap != 0 ? 1 : 0));
    if (gap != 0) {
        end = put_number(end, zigzag(gap));
    }
    end = put_number(end, entry.end - entry.start);
    digits.append(numbers, end);
    previous_end = entry.end;
}

std::vector<TileTimeline::Entry> TileTimeline::decoded() const {
    std::vector<Entry> entries;
    // Starting at 0 matches encoding, because merge_entries_in_pairs resets previous_end_ to 0
    // before it re-encodes.
    std::uint64_t previous_end = 0;
    for (std::size_t at = 0; at < digits_.size();) {
        const std::uint64_t name_and_gap = read_number(digits_, at);
        const std::int64_t gap = (name_and_gap & 1) != 0 ? unzigzag(read_number(digits_, at)) : 0;
        const auto start =
            static_cast<std::uint64_t>(static_cast<std::int64_t>(previous_end) + gap);
        const std::uint64_t end = start + read_number(digits_, at);
        entries.push_back({.start = start,
                           .end = end,
                           .name = static_cast<std::uint32_t>(name_and_gap / 2),
                           .samples = samples_per_entry_});
        previous_end = end;
    }
    return entries;
}

// Halves the entries: each pair becomes one group of twice the samples, and an odd
// last entry becomes the pending half of the next group.
void TileTimeline::merge_entries_in_pairs() {
    const std::vector<Entry> entries = decoded();
    digits_.clear();
    previous_end_ = 0;
    // The size is doubled before re-encoding, so decoded() afterwards reports the merged size.
    samples_per_entry_ *= 2;
    std::size_t i = 0;
    for (; i + 1 < entries.size(); i += 2) {
        append(merged(entries[i], entries[i + 1]), digits_, previous_end_);
    }
    if (i < entries.size()) {
        // The odd last entry is earlier than any pending samples, so it goes first in the merge.
        // With five entries, two pairs are written and the fifth becomes pending.
        pending_ = pending_.samples == 0 ? entries[i] : merged(entries[i], pending_);
    }
}

}  // namespace ipu_profile
