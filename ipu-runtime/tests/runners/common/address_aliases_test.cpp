#include "ipu_runner/address_aliases.hpp"

#include <gtest/gtest.h>

#include "ipu_exchange/c600_sram.hpp"

namespace ipu_runner {
namespace {

using Ranges = std::vector<ipu_card::ByteRange>;
constexpr std::uint32_t sram_bytes = ipu_exchange::c600_tile_sram_bytes;

std::vector<bool> bitmap(const Ranges& ranges) {
    std::vector<bool> set(sram_bytes, false);
    for (const ipu_card::ByteRange& range : ranges) {
        for (std::uint32_t i = 0; i < range.length; ++i) {
            set[range.address + i] = true;
        }
    }
    return set;
}

// Worked out byte by byte: every alias is one flipped bit away from a written
// byte, in SRAM and unwritten, and every run of unwritten addresses that one bit
// flip reaches from the written bytes holds a watched byte at each end.
TEST(AddressAliases, WatchBothEndsOfEveryRunOfSingleBitAliasesAndNothingElse) {
    const Ranges cases[] = {
        {{0x60000, 0x10000}},
        {{0x3001, 258}},
        {{0x0, 1024}, {0x3001, 258}, {0xff80, 0x100}, {0x7ff80, 0x100}},
        {{0x9bff0, 0x10}},
        {{0x7fff2, 0x1f}, {0x8000c, 0x3}},
    };
    for (const Ranges& written : cases) {
        const std::vector<bool> is_written = bitmap(written);
        const std::vector<bool> watched = bitmap(alias_ranges(written));
        std::vector<bool> is_alias(sram_bytes, false);
        for (unsigned bit = lowest_alias_bit; bit <= highest_alias_bit; ++bit) {
            std::vector<bool> reached(sram_bytes, false);
            for (std::uint32_t a = 0; a < sram_bytes; ++a) {
                const std::uint32_t alias = a ^ (1u << bit);
                if (is_written[a] && alias < sram_bytes && !is_written[alias]) {
                    reached[alias] = is_alias[alias] = true;
                }
            }
            for (std::uint32_t a = 0; a < sram_bytes; ++a) {
                const bool run_starts = reached[a] && (a == 0 || !reached[a - 1]);
                const bool run_ends = reached[a] && (a + 1 == sram_bytes || !reached[a + 1]);
                if (run_starts || run_ends) {
                    ASSERT_TRUE(watched[a]) << std::hex << "bit " << bit << ": alias 0x" << a
                                            << " of a run's end unwatched";
                }
            }
        }
        for (std::uint32_t a = 0; a < sram_bytes; ++a) {
            ASSERT_TRUE(!watched[a] || is_alias[a]) << std::hex << "0x" << a << " is no alias";
        }
    }
}

TEST(AddressAliases, HighAddressRangeWatchesTheEndsOfItsImages) {
    // 64 KiB at 0x60000 stays inside itself below bit 16; bits 16 to 18 move it
    // to 0x70000, 0x40000 and 0x20000, bit 19 past SRAM.
    EXPECT_EQ(
        alias_ranges(Ranges{{0x60000, 0x10000}}),
        (Ranges{
            {0x20000, 8}, {0x2fff8, 8}, {0x40000, 8}, {0x4fff8, 8}, {0x70000, 8}, {0x7fff8, 8}}));
}

}  // namespace
}  // namespace ipu_runner
