/*
 * Tests the helpers that explain a byte mismatch. TileImage maps {tile, address} to expected bytes
 * and finds where a run of bytes is expected at exactly one place. address_clue uses the image and
 * a TileReader to say where wrong bytes belong or where the right ones went. sent_from,
 * last_delivery, delivery_clue and partner_clue read a program's exchange schedule, and
 * other_tiles_clue sums up further tiles that differ.
 */
#include "ipu_runner/mismatch_clues.hpp"

#include <gtest/gtest.h>

#include <map>

#include "ipu_runner/background.hpp"
#include "ipu_runner/pattern.hpp"
#include "ipu_runner/physical_tile.hpp"

namespace ipu_runner {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The cases below depend on pattern_bytes differing by tile and address, so finding a run of it
// pins down one place.
Bytes pattern(std::uint16_t tile, std::uint32_t address, std::size_t length) {
    return pattern_bytes({7, tile}, address, length);
}

// These are the bytes fill_background leaves at the place, which is what a write that never landed
// would show.
Bytes background_bytes(std::uint16_t tile, std::uint32_t address, std::size_t length) {
    Bytes bytes(length);
    fill_background(tile, address, bytes);
    return bytes;
}

// Tile 1 expects a pattern at 0x1000 and 0x3000, tile 2 its own at 0x1000 and a
// copy of tile 1's 0x1000 block at 0x2000 (as a multicast would leave it).
TileImage image() {
    TileImage expected;
    expected.add(1, 0x1000, pattern(1, 0x1000, 0x100));
    expected.add(1, 0x3000, pattern(1, 0x3000, 0x40));
    expected.add(2, 0x1000, pattern(2, 0x1000, 0x100));
    // Tile 2's 0x2000 holds tile 1's 0x1000 pattern, so that pattern is expected at two places.
    expected.add(2, 0x2000, pattern(1, 0x1000, 0x100));
    return expected;
}

TEST(TileImage, KnowsEveryWatchedByteAndFindsOnlyUniqueHomes) {
    const TileImage expected = image();
    EXPECT_EQ(expected.at({1, 0x1005}), pattern(1, 0x1005, 1)[0]);
    // Tile 2's 0x20ff is offset 0xff into the copy, so it expects tile 1's byte for 0x10ff.
    EXPECT_EQ(expected.at({2, 0x20ff}), pattern(1, 0x10ff, 1)[0]);
    // 0x1100 is one past the 0x100-byte range and 0x0fff is one before it, so neither is watched.
    EXPECT_EQ(expected.at({1, 0x1100}), std::nullopt);
    EXPECT_EQ(expected.at({1, 0x0fff}), std::nullopt);
    EXPECT_EQ(expected.at({3, 0x1000}), std::nullopt);

    EXPECT_EQ(expected.find(pattern(2, 0x1040, 8)), (TileAddress{2, 0x1040}));
    EXPECT_EQ(expected.find(pattern(1, 0x3010, 8)), (TileAddress{1, 0x3010}));
    // Tile 1's block is expected twice, so finding it says nothing, unless one of
    // the places is passed over.
    EXPECT_EQ(expected.find(pattern(1, 0x1040, 8)), std::nullopt);
    // With tile 1's places passed over, only the copy on tile 2 is left, at 0x2000 + 0x40.
    EXPECT_EQ(expected.find(pattern(1, 0x1040, 8), [](TileAddress at) { return at.tile == 1; }),
              (TileAddress{2, 0x2040}));
    // Bytes expected nowhere give no place.
    EXPECT_EQ(expected.find(Bytes(8, 0x33)), std::nullopt);
}

TEST(AddressClue, SaysWhereWrongBytesBelongOrWhereTheRightOnesWent) {
    const TileImage expected = image();
    // The device holds tile 1's bytes for 0x3000 at 0x1000 (bit 13 of 0x3000 lost).
    const std::map<std::uint32_t, Bytes> device_tile_1 = {{0x1000, pattern(1, 0x3000, 4)}};
    // The reader shows tile 1's 0x1000 holding the 4 pattern bytes meant for 0x3000; every other
    // place reads as `length` bytes of 0xa5.
    const TileReader reader = [&](TileAddress place, std::uint32_t length) -> std::optional<Bytes> {
        const auto held = device_tile_1.find(place.address);
        if (place.tile != 1 || held == device_tile_1.end()) {
            return Bytes(length, 0xa5);
        }
        return held->second;
    };
    Bytes flipped = pattern(1, 0x3004, 8);
    // A flipped data bit matches no other place, so it gets no clue.
    flipped[1] ^= 0x40;
    const struct {
        std::string_view what;
        TileAddress window;
        Bytes actual;
        std::optional<std::string> clue;
        bool names_bit = false;
    } cases[] = {
        {"bytes of 0x1020 read at 0x1000",
         {1, 0x1000},
         pattern(1, 0x1020, 8),
         "these bytes belong at address 0x1020 (address bit 5)",
         true},
        {"bytes of 0x3000 missing there",
         {1, 0x3000},
         Bytes(8, 0xa5),
         "the bytes meant for it are at address 0x1000 (address bit 13)",
         true},
        {"bytes of tile 2 on tile 1",
         {1, 0x3008},
         pattern(2, 0x1080, 8),
         "these bytes belong on tile 2 (physical 64, row 1 column 0 lane 0) at address 0x1080"},
        {"bytes of this tile from far away",
         {1, 0x1008},
         pattern(1, 0x3030, 8),
         "these bytes belong at address 0x3030"},
        {"a write that never landed",
         {2, 0x1010},
         background_bytes(2, 0x1010, 8),
         "it holds the background put there before the work"},
        {"a flipped data bit", {1, 0x3004}, flipped, std::nullopt},
        {"bytes all alike", {2, 0x1010}, Bytes(8, 0x00), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto clue = address_clue(c.window, c.actual, expected, reader);
        ASSERT_EQ(clue.has_value(), c.clue.has_value()) << c.what;
        if (clue) {
            EXPECT_EQ(clue->text, *c.clue) << c.what;
            EXPECT_EQ(clue->names_bit, c.names_bit) << c.what;
        }
    }

    // Tile 1's block, sent to tile 2's 0x2000, turns up at tile 2's 0x1008: it
    // belongs where it was sent, not where it was sent from.
    const auto sent_by_tile_1 = [](TileAddress at) {
        return at.tile == 1 && at.address >= 0x1000 && at.address < 0x1100;
    };
    const auto copy = pattern(1, 0x1040, 8);
    // Without a predicate, the copied bytes are found at two places, so there is no clue. Passing
    // over the places tile 1 sends from leaves tile 2's 0x2040.
    EXPECT_FALSE(address_clue({2, 0x1008}, copy, expected, reader).has_value());
    EXPECT_EQ(address_clue({2, 0x1008}, copy, expected, reader, sent_by_tile_1)->text,
              "these bytes belong at address 0x2040");
}

// Tile 5 receives 256 bytes from tile 12 in superstep 0, then 16 bytes from tile
// 700 and 16 from tile 9 into that range in superstep 1.
ipu_card::Program deliveries_to_tile_5() {
    const auto transfer = [&](std::uint16_t sender, std::uint32_t source, std::uint32_t length,
                              std::uint32_t address) {
        // Each transfer sends `length` bytes from the sender's `source` to tile 5's `address`,
        // both tiles given by physical number.
        return ipu_exchange::ExchangeTransfer{
            physical_tile(sender), source, length, {{physical_tile(5), address}}};
    };
    ipu_card::Program program;
    for (const auto& transfers :
         {std::vector{transfer(12, 0x4000, 256, 0x8000)},
          std::vector{transfer(700, 0x100, 16, 0x8080), transfer(9, 0x200, 16, 0x8090)}}) {
        // Each list of transfers becomes one superstep with only an exchange, so the program has
        // two supersteps in the order listed.
        program.supersteps.push_back(
            {.operation = "step",
             .compute = {},
             .exchange = ipu_exchange::ExchangeSchedule::compile(transfers).value(),
             .host_sends = {}});
    }
    return program;
}

TEST(SentFrom, HoldsForTheBytesEveryTransferSends) {
    const auto sent = sent_from(deliveries_to_tile_5());
    // A transfer covers its source bytes from `source` up to but not including `source + length`:
    // 0x4000 + 256 = 0x4100 is outside. Tile 700 sends only from 0x100 to 0x10f.
    EXPECT_TRUE(sent({12, 0x4000}));
    EXPECT_TRUE(sent({12, 0x40ff}));
    EXPECT_FALSE(sent({12, 0x4100}));
    EXPECT_TRUE(sent({9, 0x20f}));
    EXPECT_FALSE(sent({700, 0x200}));
    EXPECT_FALSE(sent({5, 0x8000})) << "a receiver is not a source";
}

TEST(DeliveryClue, NamesTheLastTransferThatDeliveredTheByte) {
    const ipu_card::Program program = deliveries_to_tile_5();
    // 0x8085 is written in superstep 0 by tile 12 and again in superstep 1 by tile 700's
    // 0x8080..0x808f, and the later delivery counts: source 0x100 + 5 = 0x105.
    const auto last = last_delivery(program, physical_tile(5), 0x8085);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(delivery_clue(*last),
              "received in superstep 1 from tile 700 (physical 1117, row 17 column 29 lane 0) "
              "address 0x105");
    // Only tile 12's transfer reaches 0x80ff, from 0x4000 + 0xff.
    const auto first = last_delivery(program, physical_tile(5), 0x80ff);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(delivery_clue(*first),
              "received in superstep 0 from tile 12 (physical 384, row 6 column 0 lane 0) "
              "address 0x40ff");
    // 0x8100 lies past all 256 bytes delivered, and tile 6 receives nothing.
    EXPECT_FALSE(last_delivery(program, physical_tile(5), 0x8100).has_value());
    EXPECT_FALSE(last_delivery(program, physical_tile(6), 0x8000).has_value());
}

TEST(PartnerClue, NamesTheOtherSendersIntoTheTileWhoseBytesDifferToo) {
    const ipu_card::Program program = deliveries_to_tile_5();
    TileImage expected;
    expected.add(5, 0x8000, pattern(5, 0x8000, 256));
    TileImage sound;
    sound.add(5, 0x8000, pattern(5, 0x8000, 256));
    const Delivery from_700 = *last_delivery(program, physical_tile(5), 0x8080);
    // With actual bytes equal to expected ones, no partner is named.
    EXPECT_EQ(partner_clue(program, from_700, 5, expected, sound), std::nullopt);

    Bytes collided = pattern(5, 0x8000, 256);
    // Offset 0x80 lies in tile 700's bytes and 0x95 in tile 9's 0x8090..0x809f, so the clue for
    // tile 700's delivery names tile 9.
    collided[0x80] ^= 1;
    collided[0x95] ^= 1;
    TileImage actual;
    actual.add(5, 0x8000, collided);
    EXPECT_EQ(partner_clue(program, from_700, 5, expected, actual),
              "in that superstep the bytes from tile 9 (physical 258, row 4 column 0 lane 1) "
              "differ too");
}

TEST(OtherTilesClue, ListsAFewTilesAndCountsMany) {
    const std::vector<std::uint16_t> one{5};
    // Up to three tiles are listed with their physical places, the last joined by "and"; four or
    // more are only counted.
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
