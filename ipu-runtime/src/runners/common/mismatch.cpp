/*
 * Finds the first byte at which an expected and an actual result differ. It renders that byte as
 * one report line naming the check, the tile, the address, both bytes and the bits that differ,
 * with any clue after it.
 */
#include "ipu_runner/mismatch.hpp"

#include <algorithm>
#include <cstring>

#include "ipu_runner/tile_place.hpp"
#include "ipu_text/hex_text.hpp"

namespace ipu_runner {

std::string Mismatch::line() const {
    std::string text = check + ": first mismatch at " + tile_place(tile) + ", address " +
                       ipu_text::hex_text(address) + ": expected " +
                       ipu_text::hex_text(expected, 2) + ", actual " +
                       ipu_text::hex_text(actual, 2) + " (bits " +
                       ipu_text::hex_text(static_cast<std::uint8_t>(expected ^ actual), 2) + ")";
    // The bits are the XOR of the two bytes, so expected 0x5a and actual 0x58 give 0x02.
    return clue.empty() ? text : text + "; " + clue;
}

std::optional<Mismatch> first_mismatch(std::string check, std::uint16_t tile, std::uint32_t address,
                                       std::span<const std::uint8_t> expected,
                                       std::span<const std::uint8_t> actual) {
    // Only the common prefix is compared, so bytes past the shorter span never count, and an empty
    // span gives no mismatch.
    const std::size_t length = std::min(expected.size(), actual.size());
    // Whole results usually agree: compare them at once, and byte by byte only
    // to find where they do not.
    if (length == 0 || std::memcmp(expected.data(), actual.data(), length) == 0) {
        return std::nullopt;
    }
    std::size_t offset = 0;
    // memcmp has already found a difference within `length`, so this scan stops inside both spans.
    while (expected.data()[offset] == actual.data()[offset]) {
        ++offset;
    }
    return Mismatch{std::move(check), tile, address + static_cast<std::uint32_t>(offset),
                    expected.data()[offset], actual.data()[offset]};
}

}  // namespace ipu_runner
