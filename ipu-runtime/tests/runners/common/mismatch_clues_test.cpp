#include "ipu_runner/mismatch_clues.hpp"

#include <gtest/gtest.h>

#include <map>

#include "ipu_runner/pattern.hpp"
#include "ipu_runner/physical_tile.hpp"

namespace ipu_runner {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::uint16_t tile, std::uint32_t address, std::size_t length) {
    return pattern_bytes({7, tile}, address, length);
}

// Tile 1 expects a pattern at 0x1000 and 0x3000, tile 2 its own at 0x1000 and a
// copy of tile 1's 0x1000 block at 0x2000 (as a multicast would leave it).
ExpectedImage image() {
    ExpectedImage expected;
    expected.add(1, 0x1000, pattern(1, 0x1000, 0x100));
    expected.add(1, 0x3000, pattern(1, 0x3000, 0x40));
    expected.add(2, 0x1000, pattern(2, 0x1000, 0x100));
    expected.add(2, 0x2000, pattern(1, 0x1000, 0x100));
    return expected;
}

TEST(ExpectedImage, KnowsEveryWatchedByteAndFindsOnlyUniqueHomes) {
    const ExpectedImage expected = image();
    EXPECT_EQ(expected.at({1, 0x1005}), pattern(1, 0x1005, 1)[0]);
    EXPECT_EQ(expected.at({2, 0x20ff}), pattern(1, 0x10ff, 1)[0]);
    EXPECT_EQ(expected.at({1, 0x1100}), std::nullopt);
    EXPECT_EQ(expected.at({1, 0x0fff}), std::nullopt);
    EXPECT_EQ(expected.at({3, 0x1000}), std::nullopt);

    EXPECT_EQ(expected.find(pattern(2, 0x1040, 8)), (TileAddress{2, 0x1040}));
    EXPECT_EQ(expected.find(pattern(1, 0x3010, 8)), (TileAddress{1, 0x3010}));
    // Tile 1's block is expected twice, so finding it says nothing.
    EXPECT_EQ(expected.find(pattern(1, 0x1040, 8)), std::nullopt);
    EXPECT_EQ(expected.find(Bytes(8, 0x33)), std::nullopt);
}

TEST(AddressClue, SaysWhereWrongBytesBelongOrWhereTheRightOnesWent) {
    const ExpectedImage expected = image();
    // The device holds tile 1's bytes for 0x3000 at 0x1000 (bit 13 of 0x3000 lost).
    const std::map<std::uint32_t, Bytes> device_tile_1 = {{0x1000, pattern(1, 0x3000, 4)}};
    const TileReader reader = [&](TileAddress place, std::uint32_t length) -> std::optional<Bytes> {
        const auto held = device_tile_1.find(place.address);
        if (place.tile != 1 || held == device_tile_1.end()) {
            return Bytes(length, 0xa5);
        }
        return held->second;
    };
    Bytes flipped = pattern(1, 0x3004, 8);
    flipped[1] ^= 0x40;
    const struct {
        std::string_view what;
        TileAddress window;
        Bytes actual;
        std::optional<std::string> clue;
    } cases[] = {
        {"bytes of 0x1020 read at 0x1000",
         {1, 0x1000},
         pattern(1, 0x1020, 8),
         "these bytes belong at address 0x1020 (address bit 5)"},
        {"bytes of 0x3000 missing there",
         {1, 0x3000},
         Bytes(8, 0xa5),
         "the bytes meant for it are at address 0x1000 (address bit 13)"},
        {"bytes of tile 2 on tile 1",
         {1, 0x3008},
         pattern(2, 0x1080, 8),
         "these bytes belong on tile 2 (physical 64, row 1 column 0 lane 0) at address 0x1080"},
        {"bytes of this tile from far away",
         {1, 0x1008},
         pattern(1, 0x3030, 8),
         "these bytes belong at address 0x3030"},
        {"never written", {2, 0x1010}, Bytes(8, 0xa5), "it reads as never-written SRAM"},
        {"a flipped data bit", {1, 0x3004}, flipped, std::nullopt},
        {"bytes all alike", {2, 0x1010}, Bytes(8, 0x00), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(address_clue(c.window, c.actual, expected, reader), c.clue) << c.what;
    }
}

TEST(DeliveryClue, NamesTheLastTransferThatDeliveredTheByte) {
    const std::uint16_t receiver = physical_tile(5);
    const auto transfer = [&](std::uint16_t sender, std::uint32_t source, std::uint32_t length,
                              std::uint32_t address) {
        return ipu_exchange::ExchangeTransfer{
            physical_tile(sender), source, length, {{receiver, address}}};
    };
    ipu_sim::Program program;
    for (const auto& transfers : {std::vector{transfer(12, 0x4000, 256, 0x8000)},
                                  std::vector{transfer(700, 0x100, 16, 0x8080)}}) {
        program.supersteps.push_back(
            {.operation = "step",
             .compute = {},
             .exchange = ipu_exchange::ExchangeSchedule::compile(transfers).value(),
             .host_sends = {}});
    }
    EXPECT_EQ(delivery_clue(program, receiver, 0x8085),
              "received in superstep 1 from tile 700 (physical 1117, row 17 column 29 lane 0) "
              "address 0x105");
    EXPECT_EQ(delivery_clue(program, receiver, 0x80ff),
              "received in superstep 0 from tile 12 (physical 384, row 6 column 0 lane 0) "
              "address 0x40ff");
    EXPECT_EQ(delivery_clue(program, receiver, 0x8100), std::nullopt);
    EXPECT_EQ(delivery_clue(program, physical_tile(6), 0x8000), std::nullopt);
}

TEST(OtherTilesClue, ListsAFewTilesAndCountsMany) {
    const std::vector<std::uint16_t> one{5};
    EXPECT_EQ(other_tiles_clue(one),
              "1 more tile differs: tile 5 (physical 130, row 2 column 0 lane 1)");
    const std::vector<std::uint16_t> three{5, 0, 1471};
    EXPECT_EQ(other_tiles_clue(three),
              "3 more tiles differ: tile 5 (physical 130, row 2 column 0 lane 1), tile 0 (physical "
              "0, row 0 column 0 lane 0) and tile 1471 (physical 63, row 0 column 61 lane 1)");
    const std::vector<std::uint16_t> four{5, 0, 1471, 2};
    EXPECT_EQ(other_tiles_clue(four), "4 more tiles differ");
}

}  // namespace
}  // namespace ipu_runner
