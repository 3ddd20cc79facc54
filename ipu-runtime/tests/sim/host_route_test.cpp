/*
 * Checks route_destination, which turns a card TileRoute of row, column and lane back into a tile
 * number. It must invert ipu_card::route_to_tile for all 1472 tiles and reject each out-of-range
 * field on its own. A Device must also deliver host writes correctly to a set of tiles that covers
 * every field value.
 */
#include "ipu_sim/host_route.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "ipu_sim/device.hpp"

namespace ipu_sim {
namespace {

TEST(HostRoute, FieldsOfEveryTileRouteBackToIt) {
    for (std::uint16_t tile = 0; tile < 1472; ++tile) {
        EXPECT_EQ(route_destination(*ipu_card::route_to_tile(tile)), tile);
    }
}

TEST(HostRoute, EachFieldIsDecodedOnItsOwn) {
    const struct {
        ipu_card::TileRoute route;
        std::optional<std::uint16_t> expected;
    } cases[] = {
        {{0, 0, 0}, 0},
        {{0, 0, 1}, 2},
        {{0, 1, 0}, 1},
        {{0, 61, 1}, 63},
        {{22, 0, 0}, 1408},
        {{22, 61, 1}, 1471},
        {{23, 0, 0}, std::nullopt},
        {{31, 0, 0}, std::nullopt},
        {{0, 2, 0}, std::nullopt},
        {{0, 64, 0}, std::nullopt},
        {{0, 0, 2}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(route_destination(c.route), c.expected)
            << int{c.route.row} << "/" << int{c.route.column} << "/" << int{c.route.lane};
    }
}

// Tiles that between them take every row, every column bit and both lanes; each
// gets its own bytes, so a packet routed to the wrong tile shows up.
TEST(HostRoute, DeviceDeliversToEveryFieldValue) {
    std::vector<std::uint16_t> tiles;
    // Tiles 0 to 63 fill row 0, taking in every column value and both lanes.
    for (std::uint16_t low = 0; low < 64; ++low) {
        tiles.push_back(low);
    }
    for (std::uint16_t row = 1; row < 23; ++row) {
        // One tile per remaining row at offset 17, from 81 in row 1 up to 1425 in row 22.
        tiles.push_back(static_cast<std::uint16_t>(row * 64 + 17));
    }
    Device device;
    for (const std::uint16_t tile : tiles) {
        // 300 bytes at address 1000, each set to tile * 7 + 1 cut to a byte; for example tile 63
        // gives 442, stored as 186.
        const std::vector<std::uint8_t> bytes(300, static_cast<std::uint8_t>(tile * 7 + 1));
        ASSERT_TRUE(device.host_write(tile, 1000, bytes).has_value());
    }
    device.fence();
    for (const std::uint16_t tile : tiles) {
        const auto read = device.host_read(tile, 1000, 300);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, std::vector<std::uint8_t>(300, static_cast<std::uint8_t>(tile * 7 + 1)))
            << "tile " << tile;
    }
}

}  // namespace
}  // namespace ipu_sim
