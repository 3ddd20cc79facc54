#include "ipu_runner/pattern.hpp"

#include <bit>
#include <cstring>

namespace ipu_runner {
namespace {

// splitmix64's finaliser: every input bit reaches every output bit.
constexpr std::uint64_t mix(std::uint64_t value) {
    value ^= value >> 30;
    value *= 0xbf58476d1ce4e5b9ull;
    value ^= value >> 27;
    value *= 0x94d049bb133111ebull;
    return value ^ (value >> 31);
}

// The bytes of `value` in memory, least significant first.
std::uint64_t little_endian(std::uint64_t value) {
    if constexpr (std::endian::native == std::endian::big) {
        return std::byteswap(value);
    }
    return value;
}

}  // namespace

void fill_pattern(PatternSource source, std::uint32_t address, std::span<std::uint8_t> bytes) {
    const std::uint64_t key = (std::uint64_t{source.stream} << 48) ^
                              (std::uint64_t{source.tile} << 32) ^ 0x9e3779b97f4a7c15ull;
    // Byte k of the 8-byte word at address 8w is byte k, little-endian, of word_at(w).
    const auto word_at = [&](std::uint64_t word) {
        return mix(key ^ (word * 0xd1b54a32d192ed03ull));
    };
    std::uint64_t at = address;
    std::size_t done = 0;
    for (; done < bytes.size() && at % 8 != 0; ++done, ++at) {
        bytes[done] = static_cast<std::uint8_t>(word_at(at / 8) >> (8 * (at % 8)));
    }
    for (; bytes.size() - done >= 8; done += 8, at += 8) {
        const std::uint64_t word = little_endian(word_at(at / 8));
        std::memcpy(bytes.data() + done, &word, 8);
    }
    if (done < bytes.size()) {
        const std::uint64_t word = little_endian(word_at(at / 8));
        std::memcpy(bytes.data() + done, &word, bytes.size() - done);
    }
}

std::vector<std::uint8_t> pattern_bytes(PatternSource source, std::uint32_t address,
                                        std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    fill_pattern(source, address, bytes);
    return bytes;
}

}  // namespace ipu_runner
