#include "tile_memory.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace ipu_sim {
namespace {

std::vector<std::uint8_t> counting(std::size_t length, std::uint8_t first) {
    std::vector<std::uint8_t> bytes(length);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

BlockArena cells(TileMemory::block_bytes);

std::vector<std::uint8_t> read(const TileMemory& memory, std::uint32_t address,
                               std::size_t length) {
    std::vector<std::uint8_t> out(length);
    memory.read(address, out);
    return out;
}

TEST(TileMemory, UnwrittenBytesHoldThePowerOnBytesOfTheSeedTileAndPlace) {
    const TileMemory memory(cells, 7, 3);
    const auto whole = read(memory, 0, c600_tile_sram_bytes);
    EXPECT_EQ(whole, read(TileMemory(cells, 7, 3), 0, c600_tile_sram_bytes))
        << "the seed reproduces";
    EXPECT_NE(whole, read(TileMemory(cells, 8, 3), 0, c600_tile_sram_bytes));
    EXPECT_NE(whole, read(TileMemory(cells, 7, 4), 0, c600_tile_sram_bytes));
    // However a read is split, each place holds its own byte.
    EXPECT_EQ(read(memory, 4093, 9),
              std::vector<std::uint8_t>(whole.begin() + 4093, whole.begin() + 4102));
    // Bytes of one kind are no more common than chance makes them.
    EXPECT_LT(std::count(whole.begin(), whole.end(), std::uint8_t{0}), 3000);
}

TEST(TileMemory, WritesLeaveThePowerOnBytesAroundThemAsTheyWere) {
    TileMemory memory(cells, 11, 9);
    const auto before = read(memory, 0, 3 * 4096);
    const auto data = counting(6000, 1);
    memory.write(4096 - 10, data);  // into three blocks, none of them whole
    const auto after = read(memory, 0, 3 * 4096);
    for (std::size_t i = 0; i < after.size(); ++i) {
        const bool written = i >= 4096 - 10 && i < 4096 - 10 + 6000;
        EXPECT_EQ(after[i], written ? data[i - (4096 - 10)] : before[i]) << "offset " << i;
    }
}

TEST(TileMemory, LastByteOfSramIsUsable) {
    TileMemory memory(cells, 0, 0);
    const std::vector<std::uint8_t> last{0x42};
    memory.write(c600_tile_sram_bytes - 1, last);
    EXPECT_EQ(read(memory, c600_tile_sram_bytes - 1, 1), last);
}

// Blocks written in order lie side by side in the arena and are copied at once;
// a read across blocks written out of order, or not at all, must see each
// block's own bytes.
TEST(TileMemory, ReadsAndWritesAcrossBlocksWhereverTheirCellsLie) {
    TileMemory memory(cells, 3, 1);
    const auto before = read(memory, 0, 8 * TileMemory::block_bytes);
    const auto late = counting(TileMemory::block_bytes, 100);
    memory.write(5 * TileMemory::block_bytes, late);  // block 5 first
    const auto early = counting(4 * TileMemory::block_bytes - 7, 1);
    memory.write(3, early);  // blocks 0 to 3, the last of them in part
    const auto after = read(memory, 0, 8 * TileMemory::block_bytes);
    for (std::size_t i = 0; i < after.size(); ++i) {
        const std::size_t block = i / TileMemory::block_bytes;
        const std::uint8_t want = i >= 3 && i < 3 + early.size() ? early[i - 3]
                                  : block == 5                   ? late[i % TileMemory::block_bytes]
                                                                 : before[i];
        ASSERT_EQ(after[i], want) << "offset " << i;
    }
}

TEST(PowerOnBytes, DifferBetweenMemoriesAndKeepTheirPlaceWhateverTheSplit) {
    std::vector<std::uint8_t> sram(64);
    std::vector<std::uint8_t> buffer(64);
    power_on_bytes(5, 0, 0, sram);
    power_on_bytes(5, host_buffer_memory, 0, buffer);
    EXPECT_NE(sram, buffer);
    std::vector<std::uint8_t> part(13);
    power_on_bytes(5, 0, 7, part);
    EXPECT_EQ(part, std::vector<std::uint8_t>(sram.begin() + 7, sram.begin() + 20));
}

}  // namespace
}  // namespace ipu_sim
