#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "ipu_package/package_error.hpp"

namespace ipu_package {

// The first fault in `text` as UTF-8, or nothing when it is valid. A fault is
// described by the length of the valid prefix before it and the length of the
// maximal prefix of a well-formed sequence that it starts with (1 to 3 bytes),
// absent when the text ends inside a sequence that could still have been valid.
std::optional<Utf8Error> find_utf8_error(std::string_view text);

// Whether every byte of `text` is ASCII, which is what real profiles hold: its bytes
// are OR-ed together 8 (or 4) at a time, the last block overlapping the one before
// it, so a short text takes a load or two. Inline: the checks call it for every text.
inline bool is_ascii(std::string_view text) {
    constexpr std::uint64_t high_bits = 0x8080808080808080u;
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::uint64_t seen = 0;
    if (size >= sizeof(std::uint64_t)) {
        std::uint64_t block;
        for (std::size_t at = 0; at + sizeof block < size; at += sizeof block) {
            std::memcpy(&block, data + at, sizeof block);
            seen |= block;
        }
        std::memcpy(&block, data + size - sizeof block, sizeof block);
        seen |= block;
    } else if (size >= sizeof(std::uint32_t)) {
        std::uint32_t first;
        std::uint32_t last;
        std::memcpy(&first, data, sizeof first);
        std::memcpy(&last, data + size - sizeof last, sizeof last);
        seen = first | last;
    } else {
        for (std::size_t at = 0; at < size; ++at) {
            seen |= static_cast<unsigned char>(data[at]);
        }
    }
    return (seen & high_bits) == 0;
}

}  // namespace ipu_package
