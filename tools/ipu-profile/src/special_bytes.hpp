#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace ipu_profile {

// Tests of 8 bytes at once, for finding out whether a text needs escaping or quoting
// before copying it whole. Each test leaves the high bit of a byte set where the byte
// is what it looks for (and perhaps of bytes after it too); only whether any is set
// counts.
namespace block_test {

inline constexpr std::uint64_t ones = 0x0101010101010101u;
inline constexpr std::uint64_t high_bits = 0x8080808080808080u;

// The bytes of `block` that are `byte`.
constexpr std::uint64_t equal(std::uint64_t block, unsigned char byte) {
    const std::uint64_t differences = block ^ (ones * byte);
    return (differences - ones) & ~differences & high_bits;
}

// The bytes of `block` below `bound`, which is at most 128.
constexpr std::uint64_t below(std::uint64_t block, unsigned char bound) {
    return (block - ones * bound) & ~block & high_bits;
}

}  // namespace block_test

// Whether `test` finds anything in `text`, given 8 bytes at a time: the last 8 bytes
// overlap the block before them, and a text under 8 bytes is padded with 'a', which
// no test looks for.
template <typename Test>
bool any_block(std::string_view text, Test test) {
    std::uint64_t block;
    if (text.size() < sizeof block) {
        block = block_test::ones * 'a';
        std::memcpy(&block, text.data(), text.size());
        return test(block) != 0;
    }
    std::uint64_t found = 0;
    for (std::size_t at = 0; at + sizeof block < text.size(); at += sizeof block) {
        std::memcpy(&block, text.data() + at, sizeof block);
        found |= test(block);
    }
    std::memcpy(&block, text.data() + text.size() - sizeof block, sizeof block);
    return (found | test(block)) != 0;
}

}  // namespace ipu_profile
