/*
 * Checks route_to_tile for every tile below 1472, and that 1472 and 65535 are refused with
 * CardError::Tile carrying the number.
 */
#include "ipu_card/host_route.hpp"

#include <gtest/gtest.h>

namespace ipu_card {
namespace {

TEST(HostRoute, FieldsAreTheBitsOfThePhysicalNumber) {
    for (std::uint16_t tile = 0; tile < 1472; ++tile) {
        const auto route = route_to_tile(tile);
        ASSERT_TRUE(route.has_value());
        EXPECT_EQ(route->row, tile / 64);
        EXPECT_EQ(route->lane, (tile >> 1) & 1);
        // For example, tile 1003 gives row 15, lane 1 and column 43 with bit 1 cleared, which is
        // 41.
        EXPECT_EQ(route->column, tile % 64 & ~2);
    }
    EXPECT_EQ(route_to_tile(1472).error(), CardError::Tile{1472});
    EXPECT_EQ(route_to_tile(65535).error(), CardError::Tile{65535});
}

}  // namespace
}  // namespace ipu_card
