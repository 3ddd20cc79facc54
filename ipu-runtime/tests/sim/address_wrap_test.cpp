/*
 * Tests the helpers that model an address decoder which keeps only the low `bit` bits of an
 * address. for_each_wrapped splits a run of `length` bytes starting at `address` into pieces. It
 * passes each piece to a callback as (offset into the data, wrapped address, length) and starts a
 * new piece wherever the wrapped address reaches 2^bit. write_wrapped drives a write through a
 * compare callback and a store callback, and returns whether the result differs from an unwrapped
 * write.
 */
#include "address_wrap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

namespace ipu_sim {
namespace {

using Piece = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;  // offset, address, length

TEST(AddressWrap, PiecesEndWhereTheWrappedAddressReachesTwoToTheBit) {
    const struct {
        std::uint32_t address, length, bit;
        std::vector<Piece> pieces;
    } cases[] = {
        {0x10, 16, 8, {{0, 0x10, 16}}},
        {0xF8, 16, 8, {{0, 0xF8, 8}, {8, 0x00, 8}}},
        {0x1F8, 16, 8, {{0, 0xF8, 8}, {8, 0x00, 8}}},
        {0x80, 0x200, 8, {{0, 0x80, 0x80}, {0x80, 0, 0x100}, {0x180, 0, 0x80}}},
        {0x7FFFF, 2, 19, {{0, 0x7FFFF, 1}, {1, 0, 1}}},
        {0x40, 0, 8, {}},
    };
    // Worked case: 0x80 + 0x200 at bit 8 gives 0x80 bytes up to 0xFF, then a full 0x100 from 0,
    // then the last 0x80 from 0 again. 0x1F8 splits like 0xF8 because bits above `bit` are dropped
    // first. A zero length gives no pieces.
    for (const auto& c : cases) {
        std::vector<Piece> pieces;
        for_each_wrapped(c.address, c.length, c.bit,
                         [&](std::uint32_t offset, std::uint32_t address, std::uint32_t length) {
                             pieces.emplace_back(offset, address, length);
                         });
        EXPECT_EQ(pieces, c.pieces) << c.address << " + " << c.length << " at bit " << c.bit;
    }
}

// A write of 16 bytes through a decoder that wraps at 2^8, into a memory of 0x300
// bytes that held `before`: what it leaves, and whether that differs from what a
// sound write would have left.
TEST(AddressWrap, AWrappedWriteIsAChangeOnlyWhereItLeavesOtherBytes) {
    // The data is bytes 1 to 16, so every position of the written data can be told apart in
    // memory.
    std::vector<std::uint8_t> bytes(16);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    // Builds a 0x300-byte memory with the first 8 data bytes at `first` and the last 8 at
    // `second`.
    const auto holding = [&](std::uint32_t first, std::uint32_t second) {
        std::vector<std::uint8_t> memory(0x300, 0);
        std::copy(bytes.begin(), bytes.begin() + 8, memory.begin() + first);
        std::copy(bytes.begin() + 8, bytes.end(), memory.begin() + second);
        return memory;
    };
    // holding(0xF8, 0) already holds the wrapped result, yet it counts as changed because 0x100
    // lacks what an unwrapped write would put there. It reports no change only when both places
    // already hold their bytes.
    const struct {
        std::string name;
        std::uint32_t address;
        std::vector<std::uint8_t> before;
        bool changed;
    } cases[] = {
        {"within 2^bit", 0x10, std::vector<std::uint8_t>(0x300, 0), false},
        {"across 2^bit", 0xF8, std::vector<std::uint8_t>(0x300, 0), true},
        {"beyond 2^bit", 0x1F8, std::vector<std::uint8_t>(0x300, 0), true},
        {"across 2^bit onto the same bytes", 0xF8, holding(0xF8, 0), true},
        {"where both places hold the bytes", 0xF8,
         [&] {
             auto memory = holding(0xF8, 0x100);
             std::copy(bytes.begin() + 8, bytes.end(), memory.begin());
             return memory;
         }(),
         false},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> memory = c.before;
        const bool changed = write_wrapped(
            c.address, bytes, 8,
            [&](std::uint32_t at, std::span<const std::uint8_t> part) {
                // The compare callback is true when memory at `at` already holds `part`;
                // write_wrapped judges a change through it.
                return std::equal(part.begin(), part.end(), memory.begin() + at);
            },
            [&](std::uint32_t at, std::span<const std::uint8_t> part) {
                // The store callback writes each piece into memory.
                std::copy(part.begin(), part.end(), memory.begin() + at);
            });
        EXPECT_EQ(changed, c.changed) << c.name;
        std::vector<std::uint8_t> expected = c.before;
        // Builds the expected memory independently of the helper, with the address taken mod
        // 0x100.
        const std::uint32_t at = c.address & 0xFF;
        // For 0xF8 this gives min(16, 8) = 8 bytes before the wrap and 8 from address 0. For 0x10
        // it gives all 16, so the second copy below is empty.
        const std::uint32_t first = std::min<std::uint32_t>(16, 0x100 - at);
        std::copy(bytes.begin(), bytes.begin() + first, expected.begin() + at);
        std::copy(bytes.begin() + first, bytes.end(), expected.begin());
        EXPECT_EQ(memory, expected) << c.name;
    }
}

}  // namespace
}  // namespace ipu_sim
