#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_types.hpp"
#include "ipu_sim/device.hpp"

namespace ipu_sim {
namespace {

using ipu_exchange::exchange_bytes_per_cycle;
using ipu_exchange::exchange_latency_cycles;
using ipu_exchange::ExchangeSchedule;
using ipu_exchange::ExchangeTransfer;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t length = 64;  // 16 cycles on a port

Bytes pattern(std::uint8_t seed) {
    Bytes bytes(length);
    for (std::uint32_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + 7 * i);
    }
    return bytes;
}

ExchangeSchedule compiled(std::vector<ExchangeTransfer> transfers) {
    auto schedule = ExchangeSchedule::compile(std::move(transfers));
    EXPECT_TRUE(schedule.has_value()) << schedule.error();
    return schedule.value_or(ExchangeSchedule());
}

// A device whose tiles hold pattern(tile) at address 0, after one run of `exchange`.
Device ran(const ExchangeSchedule& exchange, std::initializer_list<std::uint16_t> tiles) {
    Device device;
    for (const std::uint16_t tile : tiles) {
        EXPECT_TRUE(
            device.host_write(tile, 0, pattern(static_cast<std::uint8_t>(tile))).has_value());
    }
    device.fence();
    EXPECT_TRUE(device.run(Program{{Superstep{.exchange = exchange}}}).has_value());
    return device;
}

Bytes held(Device& device, std::uint16_t tile, std::uint32_t address) {
    return device.host_read(tile, address, length).value_or(Bytes{});
}

// `mine` with bytes [from, to) XORed with `other`'s bytes shifted by `shift`.
Bytes mixed(Bytes mine, const Bytes& other, std::uint32_t from, std::uint32_t to,
            std::int64_t shift) {
    for (std::uint32_t i = from; i < to; ++i) {
        mine[i] ^= other[static_cast<std::size_t>(i + shift)];
    }
    return mine;
}

TEST(TimedExchange, TwoCopiesThatReachOneTileTogetherCorruptEachOther) {
    // Tiles 1 and 3 both send to tile 2; the compiler serialises them at tile 2's port.
    const ExchangeSchedule good =
        compiled({{1, 0, length, {{2, 256}}}, {3, 0, length, {{2, 512}}}});
    Device sound = ran(good, {1, 3});
    EXPECT_EQ(held(sound, 2, 256), pattern(1));
    EXPECT_EQ(held(sound, 2, 512), pattern(3));

    // Moved so that the second stream reaches tile 2 four cycles after the first:
    // bytes 16.. of the first meet bytes 0.. of the second.
    const std::uint32_t first_arrives = exchange_latency_cycles(1, 2);
    const std::uint32_t shift = 4;
    const ExchangeSchedule moved =
        good.with_start_cycle(1, first_arrives + shift - exchange_latency_cycles(3, 2));
    Device faulty = ran(moved, {1, 3});
    const std::uint32_t met = shift * exchange_bytes_per_cycle;
    EXPECT_EQ(held(faulty, 2, 256), mixed(pattern(1), pattern(3), met, length, -std::int64_t{met}));
    EXPECT_EQ(held(faulty, 2, 512), mixed(pattern(3), pattern(1), 0, length - met, met));
}

TEST(TimedExchange, TwoSendsOfOneTileInTheSameCyclesCorruptEachOther) {
    const ExchangeSchedule good = compiled({{1, 0, length, {{2, 0}}}, {1, 0, length, {{3, 0}}}});
    ASSERT_EQ(good.transfers()[1].start_cycle, good.transfers()[0].send_cycles);
    Device sound = ran(good, {1});
    EXPECT_EQ(held(sound, 3, 0), pattern(1));
    // Both sends of the same bytes in the same cycles: each byte meets itself.
    Device faulty = ran(good.with_start_cycle(1, 0), {1});
    EXPECT_EQ(held(faulty, 2, 0), Bytes(length, 0));
    EXPECT_EQ(held(faulty, 3, 0), Bytes(length, 0));
}

TEST(TimedExchange, ASendReadsTheCopiesItsTileHeldWhenItStarts) {
    // Tile 2 receives into the range it sends from. Compiled, it sends what it held
    // when the phase started; moved after the copy has landed, it relays the copy.
    const ExchangeSchedule good = compiled({{1, 0, length, {{2, 0}}}, {2, 0, length, {{3, 0}}}});
    Device sound = ran(good, {1, 2});
    EXPECT_EQ(held(sound, 2, 0), pattern(1));
    EXPECT_EQ(held(sound, 3, 0), pattern(2));

    const std::uint32_t landed = good.transfers()[0].end_cycle;
    Device relay = ran(good.with_start_cycle(1, landed), {1, 2});
    EXPECT_EQ(held(relay, 3, 0), pattern(1));
    // One cycle earlier the copy has not fully landed, so the old bytes leave.
    Device early = ran(good.with_start_cycle(1, landed - 1), {1, 2});
    EXPECT_EQ(held(early, 3, 0), pattern(2));
}

TEST(TimedExchange, AnInPlaceSwapWithinTheLatencySendsTheOldBytes) {
    // 64 bytes take 16 cycles to send, less than the latency between tiles 0 and 1000.
    ASSERT_GT(exchange_latency_cycles(0, 1000), 16u);
    const ExchangeSchedule swap =
        compiled({{0, 0, length, {{1000, 0}}}, {1000, 0, length, {{0, 0}}}});
    Device device = ran(swap, {0, 1000});
    EXPECT_EQ(held(device, 0, 0), pattern(static_cast<std::uint8_t>(1000)));
    EXPECT_EQ(held(device, 1000, 0), pattern(0));
}

}  // namespace
}  // namespace ipu_sim
