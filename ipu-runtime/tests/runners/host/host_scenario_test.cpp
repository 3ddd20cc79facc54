/*
 * Checks the pure parts of building a host scenario. These are: how relay partners are chosen,
 * that the two compute steps are byte bijections, where relayed data ends up, which extra transfer
 * shapes go around the settings range, and when tiles send to the host. The relay test traces
 * source tile 9's data through both compute steps into its relay tile and into the host buffer.
 */
#include "host_scenario.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "host_reference.hpp"
#include "transfer_shapes.hpp"

namespace ipu_host_runner {
namespace {

TEST(RelayPartners, HalfAChipAwayAndOutsideTheList) {
    // The partner is half the chip (736 tiles) away, wrapping: 1471 + 736 = 2207, and 2207 - 1472
    // = 735.
    EXPECT_EQ(relay_partners(std::vector<std::uint16_t>{0}), std::vector<std::uint16_t>{736});
    EXPECT_EQ(relay_partners(std::vector<std::uint16_t>{1471}), std::vector<std::uint16_t>{735});
    // 0's partner 736 is in the list, so 737 is taken; 736 + 736 wraps to 0, also in the list, so
    // 1 is taken.
    EXPECT_EQ(relay_partners(std::vector<std::uint16_t>{0, 736}),
              (std::vector<std::uint16_t>{737, 1}));

    // All 736 even tiles: the seen set starts with the list itself, so a partner fails the check
    // if it is in the list or is used twice.
    std::vector<std::uint16_t> even_tiles;
    for (std::uint16_t tile = 0; tile < 1472; tile += 2) {
        even_tiles.push_back(tile);
    }
    const auto partners = relay_partners(even_tiles);
    ASSERT_EQ(partners.size(), even_tiles.size());
    std::set<std::uint16_t> seen(even_tiles.begin(), even_tiles.end());
    for (const std::uint16_t partner : partners) {
        EXPECT_TRUE(seen.insert(partner).second) << "partner " << partner << " used twice";
    }
}

// Each step must map the 256 byte values onto 256 distinct results; otherwise a corrupted byte
// could compute to the expected value.
TEST(HostReference, ComputeStepsAreBijections) {
    std::set<std::uint8_t> first;
    std::set<std::uint8_t> second;
    for (unsigned x = 0; x < 256; ++x) {
        first.insert(first_compute(static_cast<std::uint8_t>(x)));
        second.insert(second_compute(static_cast<std::uint8_t>(x)));
    }
    EXPECT_EQ(first.size(), 256u);
    EXPECT_EQ(second.size(), 256u);
}

TEST(HostReference, RelayedDataAndHostBufferFollowTheSourceTiles) {
    // Relay tiles are 5 + 736 and 9 + 736; the 16 bytes at 0x100 plus three extra shapes give 4
    // ranges.
    HostSettings settings{{5, 9}, 16, 0x100, HostSource::host_write, HostPath::compute_relay,
                          false};
    const HostScenario scenario = build_host_scenario(settings);
    ASSERT_EQ(scenario.relay_tiles, (std::vector<std::uint16_t>{741, 745}));
    EXPECT_TRUE(scenario.device_sends);
    ASSERT_EQ(scenario.ranges.size(), 4u);

    // The host buffer holds per_tile bytes for each source tile in list order, so tile 9's data
    // starts at offset per_tile.
    const std::size_t per_tile = scenario.bytes_per_tile();
    const auto buffer = expected_host_buffer(scenario);
    ASSERT_EQ(buffer.size(), 2 * per_tile);
    const auto expectations = final_expectations(scenario);
    ASSERT_EQ(expectations.size(), 2 * 2 * scenario.ranges.size());
    std::size_t offset = per_tile;
    for (std::size_t r = 0; r < scenario.ranges.size(); ++r) {
        const auto data = source_data(9, scenario.ranges[r]);
        std::vector<std::uint8_t> relayed(data.size());
        std::transform(data.begin(), data.end(), relayed.begin(),
                       [](std::uint8_t x) { return second_compute(first_compute(x)); });
        EXPECT_EQ(final_data(scenario, 1, scenario.ranges[r]), relayed);
        EXPECT_TRUE(std::equal(relayed.begin(), relayed.end(), buffer.begin() + offset));
        offset += relayed.size();

        // As indexed here, the expectations for the relay tiles follow all the source-tile ones,
        // with two per range, and the odd entry belongs to the second tile's relay.
        const auto& on_relay = expectations[2 * scenario.ranges.size() + 2 * r + 1];
        EXPECT_EQ(on_relay.tile, 745);
        EXPECT_EQ(on_relay.address, scenario.ranges[r].address);
        EXPECT_EQ(on_relay.bytes, relayed);
    }
}

// Besides the settings range, each result adds a sub-word shape (258 bytes at the odd address
// 0x3001), one crossing 64 KiB at 0xff80, and one crossing 0x80000 at 0x7ff80. Shapes move when
// the settings range holds their usual place.
TEST(TransferRanges, AddSubWordAnd64KiBAndBit19ShapesClearOfTheSettingsRange) {
    using Ranges = std::vector<ipu_card::ByteRange>;
    const struct {
        std::uint32_t address;
        std::uint32_t bytes;
        Ranges expected;
    } cases[] = {
        {0, 1024, {{0, 1024}, {0x3001, 258}, {0xff80, 0x100}, {0x7ff80, 0x100}}},
        // The settings hold 0x60000 to 0x70000 and the first 64 KiB place.
        {0x60000, 0x10000, {{0x60000, 0x10000}, {0x3001, 258}, {0xff80, 0x100}, {0x7ff80, 0x100}}},
        {0x2f00, 0x7e000, {{0x2f00, 0x7e000}, {0x83001, 258}, {0x8ff80, 0x100}, {0x83f80, 0x100}}},
        // All of SRAM: no room for anything else.
        {0, 638976, {{0, 638976}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transfer_ranges(c.address, c.bytes), c.expected) << std::hex << c.address;
    }
}

// host_write always sends; device_init on a single tile sends only when asked, and with several
// tiles it sends anyway.
TEST(HostScenario, TilesSendToTheHostAfterH2DOrWhenAsked) {
    using enum HostSource;
    const struct {
        std::vector<std::uint16_t> tiles;
        HostSource source;
        bool asked;
        bool sends;
    } cases[] = {
        {{0}, host_write, false, true},
        {{0}, device_init, false, false},
        {{0}, device_init, true, true},
        {{1, 2}, device_init, false, true},
    };
    for (const auto& c : cases) {
        const HostScenario scenario =
            build_host_scenario({c.tiles, 8, 0, c.source, HostPath::direct, c.asked});
        EXPECT_EQ(scenario.device_sends, c.sends);
    }
}

}  // namespace
}  // namespace ipu_host_runner
