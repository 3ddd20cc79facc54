/*
 * Checks that an ExchangeFault subclass sees every transfer read and every copy landing of a
 * TileExchange, and can change or take them. Tampering inverts the bytes each transfer reads,
 * takes copy 1 by returning true from land, and points copy 2 at tile 7 before the base run drives
 * the exchange. One schedule runs through a plain ExchangeFault on one tile set and through
 * Tampering on another, and the landed bytes are compared with a third set that nothing touched.
 */
#include "tile_exchange.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "exchange_fault.hpp"

namespace ipu_sim {
namespace {

using ipu_exchange::ExchangeSchedule;
using ipu_exchange::ExchangeTransfer;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t source = 0x100, destination = 0x200, length = 16;

Bytes pattern(std::uint8_t seed) {
    Bytes bytes(length);
    std::iota(bytes.begin(), bytes.end(), seed);
    return bytes;
}

Bytes inverted(Bytes bytes) {
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(~byte);
    }
    return bytes;
}

// A fault that uses what the exchange lets it do: it inverts every byte a transfer
// reads, lands copy 1 itself (by dropping it), and sends copy 2 to tile 7 instead.
class Tampering final : public ExchangeFault {
  public:
    void run(TileExchange& exchange) override {
        // The redirect is set before the base run moves any bytes, so copy 2 lands on tile 7
        // rather than tile 5.
        exchange.copies()[2].lands_on = 7;
        ExchangeFault::run(exchange);
    }
    void read(std::size_t index, const ExchangeTransfer& transfer,
              std::span<std::uint8_t> bytes) override {
        // Each read must first see the sender's own source bytes, pattern(sender), before this
        // fault inverts them in place.
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()),
                  pattern(static_cast<std::uint8_t>(transfer.sender)));
        reads.push_back(index);
        for (std::uint8_t& byte : bytes) {
            byte = static_cast<std::uint8_t>(~byte);
        }
    }
    bool land(std::size_t index, const ExchangeCopy& /*copy*/,
              std::span<const std::uint8_t> /*bytes*/) override {
        lands.push_back(index);
        // Returning true for copy 1 means the fault has taken it, so tile 3 keeps its power-on
        // bytes; the exchange still lands copies 0 and 2.
        return index == 1;
    }

    std::vector<std::size_t> reads;
    std::vector<std::size_t> lands;
};

struct Tiles {
    // Every set uses seed 1, so the untouched set holds the same power-on bytes the others hold
    // wherever nothing lands.
    Tiles() {
        for (std::uint16_t tile = 0; tile < 8; ++tile) {
            memories.emplace_back(cells, 1, tile);
        }
        memories[1].write(source, pattern(1));
        memories[4].write(source, pattern(4));
    }

    Bytes held(std::uint16_t tile) const {
        Bytes bytes(length);
        memories[tile].read(destination, bytes);
        return bytes;
    }

    // Declared before memories so the arena exists when the constructor fills them.
    BlockArena cells{TileMemory::block_bytes};
    std::vector<TileMemory> memories;
};

TEST(TileExchange, AFaultSeesEveryReadAndCopyAndMayChangeOrTakeThem) {
    // Tile 1 multicasts to tiles 2 and 3 (copies 0 and 1), tile 4 sends to tile 5 (copy 2).
    const ExchangeSchedule schedule =
        ExchangeSchedule::compile({{1, source, length, {{2, destination}, {3, destination}}},
                                   {4, source, length, {{5, destination}}}})
            .value();
    const Tiles untouched;
    Tiles sound;
    Tiles faulty;
    ExchangeFault sound_wrapper;
    TileExchange sound_exchange(sound.memories, schedule.transfers(), sound_wrapper);
    sound_exchange.run(sound_exchange.compiled_starts());
    Tampering fault;
    TileExchange exchange(faulty.memories, schedule.transfers(), fault);
    fault.run(exchange);

    EXPECT_EQ(sound.held(2), pattern(1));
    EXPECT_EQ(sound.held(3), pattern(1));
    EXPECT_EQ(sound.held(5), pattern(4));
    EXPECT_EQ(faulty.held(2), inverted(pattern(1)));
    EXPECT_EQ(faulty.held(3), untouched.held(3)) << "the fault took copy 1";
    EXPECT_EQ(faulty.held(5), untouched.held(5)) << "copy 2 went to tile 7";
    EXPECT_EQ(faulty.held(7), inverted(pattern(4)));
    // Sorted so the check does not depend on the order the exchange visits them; reads come one
    // per transfer (two), landings one per copy (three).
    std::sort(fault.reads.begin(), fault.reads.end());
    std::sort(fault.lands.begin(), fault.lands.end());
    EXPECT_EQ(fault.reads, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(fault.lands, (std::vector<std::size_t>{0, 1, 2}));
}

}  // namespace
}  // namespace ipu_sim
