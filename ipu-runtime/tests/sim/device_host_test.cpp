/*
 * Tests host transfers on the simulated Device. host_write and host_read check the tile and the
 * SRAM range before touching anything. Jittered writes land at later host times and are certain to
 * be visible only after fence(). A superstep's host_sends copy tile bytes into ranges of a host
 * buffer. The tests compare against a fresh Device for power-on contents rather than assuming
 * memory starts zeroed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "card_types.hpp"
#include "ipu_sim/device.hpp"

namespace ipu_sim {
namespace {

using ipu_exchange::c600_tile_sram_bytes;

// Fill that depends on both seed and position. The i >> 8 term makes 256-byte blocks differ from
// one another, so a block put in the wrong place shows.
std::vector<std::uint8_t> pattern(std::size_t length, unsigned seed) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<std::uint8_t>((i * 131 + seed * 17 + (i >> 8)) ^ 0x3C);
    }
    return bytes;
}

// A program with one codelet that copies `length` bytes of `tile` from `from` to `to`.
Program copy_program(std::uint16_t tile, std::uint32_t from, std::uint32_t to,
                     std::uint32_t length) {
    // The codelet declares its input and output ranges; its body reads and writes through TileView
    // only inside them.
    Codelet copy{
        .kernel = "Copy",
        .tile = tile,
        .inputs = {{from, length}},
        .outputs = {{to, length}},
        .cost_class = CostClass::Copy,
        .work = length,
        .body =
            [=](TileView& view) {
                const auto bytes = view.read<std::uint8_t>(from, length);
                view.write<std::uint8_t>(to, bytes);
            },
    };
    Program program;
    program.supersteps.push_back(Superstep{.operation = "copy", .compute = {copy}});
    return program;
}

TEST(DeviceHost, RoundTripsManyPacketsAtAHighAddress) {
    Device device;
    const auto data = pattern(65536, 1);
    // The write is expected to succeed, so 0x60000 + 65536 = 0x70000 still lies within tile SRAM.
    ASSERT_TRUE(device.host_write(100, 0x60000, data).has_value());
    // Makes every outstanding write land before the read.
    device.fence();
    EXPECT_EQ(device.host_read(100, 0x60000, 65536), data);
    // Comparing with a new Device checks that nothing before the range was touched, without
    // assuming which bytes power-on gives.
    EXPECT_EQ(device.host_read(100, 0x60000 - 4, 4), Device().host_read(100, 0x60000 - 4, 4))
        << "the bytes before the write hold what they held at power-on";
}

TEST(DeviceHost, RefusesTransfersOutsideTilesOrSram) {
    const std::uint32_t sram = c600_tile_sram_bytes;
    // Tile 1472 is the first tile refused. A range that runs past SRAM is reported by its start
    // address: sram - 3 + 4 ends one byte past, and so does address 0 with length sram + 1.
    const struct {
        std::uint16_t tile;
        std::uint32_t address;
        std::size_t length;
        CardError expected;
    } cases[] = {
        {1472, 0, 4, CardError::Tile{1472}},
        {65535, 0, 4, CardError::Tile{65535}},
        {0, sram, 1, CardError::Address{sram}},
        {0, sram - 3, 4, CardError::Address{sram - 3}},
        {0, 0xFFFFFFFF, 2, CardError::Address{0xFFFFFFFF}},
        {0, 0, sram + 1, CardError::Address{0}},
    };
    for (const auto& c : cases) {
        Device device;
        const std::vector<std::uint8_t> data(c.length, 1);
        EXPECT_EQ(device.host_write(c.tile, c.address, data).error(), c.expected);
        std::vector<std::uint8_t> out(c.length, 7);
        EXPECT_EQ(device.host_read(c.tile, c.address, out).error(), c.expected);
        // A refused read leaves the caller's buffer holding its 7s.
        EXPECT_EQ(out, std::vector<std::uint8_t>(c.length, 7)) << "output touched on error";
        EXPECT_EQ(device.host_read(0, 0, 64), Device().host_read(0, 0, 64))
            << "a refused write must write nothing";
    }
    Device device;
    // A write ending exactly at the SRAM size is accepted, and so is an empty write that starts
    // there.
    EXPECT_TRUE(device.host_write(0, sram - 4, pattern(4, 2)).has_value());
    EXPECT_TRUE(device.host_write(0, sram, {}).has_value());
}

TEST(DeviceHost, JitteredWritesNeedAFenceBeforeAProgramOrARead) {
    const auto data = pattern(4096, 3);
    // Writes land up to 50 us late in an order fixed by the seed.
    DeviceConfig config{.jitter = {.max_us = 50, .seed = 7}};
    {
        Device device(config);
        ASSERT_TRUE(device.host_write(9, 0, data).has_value());
        // run does not wait for jittered writes, so the copy reads the bytes from before they
        // landed.
        ASSERT_TRUE(device.run(copy_program(9, 0, 8192, 4096)).has_value());
        device.fence();
        EXPECT_EQ(device.host_read(9, 0, 4096), data) << "every packet lands in the end";
        EXPECT_NE(device.host_read(9, 8192, 4096), data) << "the program ran before they landed";
    }
    {
        Device device(config);
        ASSERT_TRUE(device.host_write(9, 0, data).has_value());
        EXPECT_NE(device.host_read(9, 0, 4096), data) << "a read does not wait for writes";
    }
    {
        Device device(config);
        ASSERT_TRUE(device.host_write(9, 0, data).has_value());
        const std::uint64_t before = device.host_time_ns();
        // fence advances host time to when the last packet lands.
        device.fence();
        EXPECT_GT(device.host_time_ns(), before);
        ASSERT_TRUE(device.run(copy_program(9, 0, 8192, 4096)).has_value());
        EXPECT_EQ(device.host_read(9, 8192, 4096), data);
    }
}

TEST(DeviceHost, LaterWriteWinsOnceBothHaveLanded) {
    Device device(DeviceConfig{.jitter = {.max_us = 20, .seed = 11}});
    ASSERT_TRUE(device.host_write(3, 0, pattern(256, 4)).has_value());
    device.fence();
    ASSERT_TRUE(device.host_write(3, 0, pattern(256, 5)).has_value());
    device.fence();
    EXPECT_EQ(device.host_read(3, 0, 256), pattern(256, 5));
}

// The same seed reproduces both the copied bytes and the host time. A different seed changes which
// of the four overlapping writes have landed by the time the copy runs.
TEST(DeviceHost, SameJitterSeedGivesTheSameLandings) {
    const auto landed_bytes = [](std::uint64_t seed) {
        Device device(DeviceConfig{.jitter = {.max_us = 30, .seed = seed}});
        for (unsigned round = 0; round < 4; ++round) {
            EXPECT_TRUE(device.host_write(1, 0, pattern(2048, round)).has_value());
        }
        EXPECT_TRUE(device.run(copy_program(1, 0, 4096, 2048)).has_value());
        return std::pair(device.host_read(1, 4096, 2048).value(), device.host_time_ns());
    };
    EXPECT_EQ(landed_bytes(5), landed_bytes(5));
    EXPECT_NE(landed_bytes(5).first, landed_bytes(6).first);
}

TEST(DeviceHost, TilesSendDisjointRangesOfOneHostBuffer) {
    Device device;
    const std::uint16_t tiles[] = {63, 274, 1471};
    for (unsigned i = 0; i < 3; ++i) {
        ASSERT_TRUE(device.host_write(tiles[i], 512, pattern(64, i)).has_value());
    }
    device.fence();
    // Eight spare bytes follow the three 64-byte ranges, and byte 192 is the first of them.
    const HostBufferId buffer = device.create_host_buffer(3 * 64 + 8);
    Superstep step{.operation = "d2h"};
    for (unsigned i = 0; i < 3; ++i) {
        // Tile i sends to offset 64 * (2 - i): tile 63 goes to 128, 274 to 64 and 1471 to 0, the
        // reverse of their order.
        step.host_sends.push_back({tiles[i], 512, 64, buffer, 64 * (2 - i)});
    }
    ASSERT_TRUE(device.run(Program{{step}}).has_value());
    const auto host = device.host_buffer(buffer);
    for (unsigned i = 0; i < 3; ++i) {
        const auto part = host.subspan(64 * (2 - i), 64);
        EXPECT_EQ(std::vector<std::uint8_t>(part.begin(), part.end()), pattern(64, i));
    }
    Device fresh;
    EXPECT_EQ(host[192], fresh.host_buffer(fresh.create_host_buffer(3 * 64 + 8))[192])
        << "bytes no tile sends hold what the buffer held when it was made";
    // Buffer 9 was never made on this device, and asking for it gives an empty span.
    EXPECT_TRUE(device.host_buffer(HostBufferId{9}).empty());
}

}  // namespace
}  // namespace ipu_sim
