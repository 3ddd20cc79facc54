/*
 * Exercises ExchangeSchedule::compile through its public results: each refusal and its error,
 * acceptance at the edges of SRAM, the latency and send formulas, slot placement on busy ports,
 * and the overwrite ordering. broken_promise re-derives the port and overwrite rules from a
 * compiled schedule without the compiler's own bookkeeping, and the ordering and random tests
 * accept a schedule only when it passes that check. The random test uses a fixed seed, so every
 * run builds the same 300 phases.
 */
#include "ipu_exchange/exchange_schedule.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "ipu_exchange/c600_sram.hpp"

namespace ipu_exchange {
namespace {

ExchangeTransfer transfer(std::uint16_t sender, std::uint32_t source, std::uint32_t length,
                          std::vector<ExchangeReceiver> receivers) {
    return ExchangeTransfer{sender, source, length, std::move(receivers)};
}

TEST(ExchangeSchedule, RefusesEachKindOfBadTransfer) {
    const std::uint32_t sram = c600_tile_sram_bytes;
    // 'source address wraps' expects Address with the start address even though start plus 4
    // exceeds 32 bits; 'sender among its receivers outranks a duplicate' gets ReceiverSet because
    // the self check precedes the duplicate scan; in 'first bad transfer wins' the first transfer
    // is valid and the second has zero length and no receivers, reported as Count because length
    // is checked first.
    const struct {
        std::string name;
        std::vector<ExchangeTransfer> transfers;
        ExchangeError expected;
    } cases[] = {
        {"sender not a tile", {transfer(1472, 0, 4, {{1, 0}})}, ExchangeError::Tile{1472}},
        {"receiver not a tile",
         {transfer(0, 0, 4, {{1, 0}, {65535, 0}})},
         ExchangeError::Tile{65535}},
        {"zero length", {transfer(0, 0, 0, {{1, 0}})}, ExchangeError::Count{0}},
        {"longer than SRAM", {transfer(0, 0, sram + 1, {{1, 0}})}, ExchangeError::Count{sram + 1}},
        {"source past SRAM end",
         {transfer(0, sram - 3, 4, {{1, 0}})},
         ExchangeError::Address{sram - 3}},
        {"source address wraps",
         {transfer(0, 0xFFFFFFFF, 4, {{1, 0}})},
         ExchangeError::Address{0xFFFFFFFF}},
        {"receiver range past SRAM end",
         {transfer(0, 0, 8, {{1, 0}, {2, sram - 4}})},
         ExchangeError::Address{sram - 4}},
        {"no receivers", {transfer(0, 0, 4, {})}, ExchangeError::ReceiverSet{}},
        {"sender receives its own send",
         {transfer(5, 0, 4, {{1, 0}, {5, 64}})},
         ExchangeError::ReceiverSet{}},
        {"receiver twice",
         {transfer(0, 0, 4, {{1, 0}, {2, 0}, {1, 64}})},
         ExchangeError::DuplicateTile{}},
        {"sender among its receivers outranks a duplicate",
         {transfer(5, 0, 4, {{1, 0}, {1, 8}, {5, 64}})},
         ExchangeError::ReceiverSet{}},
        {"two transfers write overlapping bytes",
         {transfer(0, 0, 8, {{1, 100}}), transfer(2, 0, 8, {{1, 107}})},
         ExchangeError::Schedule{"overlapping receiver writes in one phase"}},
        {"a multicast overlaps a later write",
         {transfer(0, 0, 8, {{1, 0}, {2, 0}, {3, 0}}), transfer(4, 0, 1, {{3, 7}})},
         ExchangeError::Schedule{"overlapping receiver writes in one phase"}},
        {"first bad transfer wins",
         {transfer(0, 0, 4, {{1, 0}}), transfer(0, 0, 0, {})},
         ExchangeError::Count{0}},
    };
    // ASSERT_FALSE returns from the test at the first case that compiles, so the cases after it
    // are not reported.
    for (const auto& c : cases) {
        const auto schedule = ExchangeSchedule::compile(c.transfers);
        ASSERT_FALSE(schedule.has_value()) << c.name;
        EXPECT_EQ(schedule.error(), c.expected) << c.name << ": got " << schedule.error();
    }
}

TEST(ExchangeSchedule, AcceptsEdgesOfSramAndTouchingRanges) {
    // Tile 1471 is the highest accepted, the first length equals the whole SRAM at address 0, and
    // the two copies to tile 3 cover [0,4) and [4,8), which touch but do not overlap because
    // ranges are half-open.
    const auto schedule = ExchangeSchedule::compile({
        transfer(1471, 0, c600_tile_sram_bytes, {{0, 0}}),
        transfer(2, 0, 4, {{3, 0}}),
        transfer(4, 0, 4, {{3, 4}}),
    });
    ASSERT_TRUE(schedule.has_value()) << schedule.error();
    EXPECT_EQ(schedule->transfers().size(), 3u);
}

// Every promise of a compiled schedule: no port carries two streams in one cycle,
// and a copy that lands in a range a send of its tile reads arrives only after that
// send has read it. Returns the first broken promise, or an empty text.
std::string broken_promise(const ExchangeSchedule& schedule) {
    const auto timed = schedule.transfers();
    // Half-open intervals: ranges or cycle windows that only touch do not overlap.
    const auto overlap = [](std::uint64_t a, std::uint64_t a_end, std::uint64_t b,
                            std::uint64_t b_end) { return a < b_end && b < a_end; };
    for (std::size_t i = 0; i < timed.size(); ++i) {
        const ExchangeTransfer& mine = timed[i].transfer;
        const std::uint64_t send_end = timed[i].start_cycle + timed[i].send_cycles;
        for (std::size_t j = 0; j < timed.size(); ++j) {
            const ExchangeTransfer& other = timed[j].transfer;
            // Two sends of one tile must not share any cycle of its port; requiring i < j reports
            // each pair once.
            if (i < j && mine.sender == other.sender &&
                overlap(timed[i].start_cycle, send_end, timed[j].start_cycle,
                        timed[j].start_cycle + timed[j].send_cycles)) {
                return "sends " + std::to_string(i) + " and " + std::to_string(j) + " share a port";
            }
            for (const ExchangeReceiver& r : other.receivers) {
                // arrives is the cycle at which j's first byte reaches r; an overwrite of i's
                // source is allowed from the cycle i's send ends, not one cycle earlier.
                const std::uint64_t arrives =
                    timed[j].start_cycle + exchange_latency_cycles(other.sender, r.tile);
                if (r.tile == mine.sender &&
                    overlap(r.address, std::uint64_t{r.address} + other.length, mine.source_address,
                            std::uint64_t{mine.source_address} + mine.length) &&
                    arrives < send_end) {
                    return "transfer " + std::to_string(j) + " overwrites what " +
                           std::to_string(i) + " still reads";
                }
                for (const ExchangeReceiver& q : mine.receivers) {
                    const std::uint64_t mine_arrives =
                        timed[i].start_cycle + exchange_latency_cycles(mine.sender, q.tile);
                    // A receive window runs from the first byte's arrival for send_cycles cycles;
                    // two overlapping windows on one tile mean its port carries two streams in one
                    // cycle.
                    if (i < j && q.tile == r.tile &&
                        overlap(mine_arrives, mine_arrives + timed[i].send_cycles, arrives,
                                arrives + timed[j].send_cycles)) {
                        return "copies of " + std::to_string(i) + " and " + std::to_string(j) +
                               " share tile " + std::to_string(r.tile);
                    }
                }
            }
        }
    }
    return "";
}

constexpr std::string_view unorderable =
    "no slot order lets every send read its bytes before they are overwritten";

TEST(ExchangeSchedule, CopiesIntoARangeItsTileSendsWaitUntilTheSendHasReadIt) {
    // 400 bytes take 100 cycles to send, far more than any latency between tiles.
    const struct {
        std::string name;
        std::vector<ExchangeTransfer> transfers;
    } cases[] = {
        {"a multicast receiver forwards the range it receives",
         {transfer(0, 0, 400, {{1, 0}, {2, 0}}), transfer(1, 0, 400, {{3, 0}})}},
        {"the writer comes first in the list",
         {transfer(0, 0, 400, {{1, 0}}), transfer(1, 0, 400, {{3, 0}})}},
        {"the reader waits for its port",
         {transfer(0, 0, 400, {{1, 100}}), transfer(1, 800, 400, {{5, 0}}),
          transfer(1, 100, 400, {{3, 0}})}},
        {"a chain through three tiles",
         {transfer(0, 0, 400, {{1, 0}}), transfer(1, 0, 400, {{2, 0}}),
          transfer(2, 0, 400, {{3, 0}})}},
        {"a receiver overwrites part of two sends",
         {transfer(9, 0, 400, {{8, 200}}), transfer(8, 0, 256, {{7, 0}}),
          transfer(8, 256, 256, {{6, 0}})}},
        {"a small in-place swap fits in the latency",
         {transfer(0, 0, 32, {{64, 0}}), transfer(64, 0, 32, {{0, 0}})}},
        {"an in-place rotation of three far tiles",
         {transfer(0, 0, 64, {{1471, 0}}), transfer(1471, 0, 64, {{735, 0}}),
          transfer(735, 0, 64, {{0, 0}})}},
    };
    // In 'the writer comes first in the list' transfer 0 lands on what transfer 1 sends, so
    // placement puts 1 ahead of it; in 'the reader waits for its port' transfer 2 queues behind
    // transfer 1 on tile 1 until cycle 100, so transfer 0 cannot start before 200 minus its
    // latency to tile 1.
    for (const auto& c : cases) {
        const auto schedule = ExchangeSchedule::compile(c.transfers);
        ASSERT_TRUE(schedule.has_value()) << c.name << ": " << schedule.error();
        EXPECT_EQ(broken_promise(*schedule), "") << c.name;
        // Placement may reorder transfers internally, but each is still reported at its list index
        // with its contents unchanged.
        for (std::size_t i = 0; i < c.transfers.size(); ++i) {
            EXPECT_EQ(schedule->transfers()[i].transfer, c.transfers[i]) << c.name;
        }
    }
}

TEST(ExchangeSchedule, RefusesOverwritesThatNoOrderCanWaitFor) {
    const struct {
        std::string name;
        std::vector<ExchangeTransfer> transfers;
    } cases[] = {
        {"an in-place swap longer than its latency",
         {transfer(0, 0, 400, {{1, 0}}), transfer(1, 0, 400, {{0, 0}})}},
        {"a swap through overlapping, shifted ranges",
         {transfer(0, 0, 400, {{1, 200}}), transfer(1, 100, 400, {{0, 300}})}},
        {"a rotation of three tiles",
         {transfer(0, 0, 400, {{1, 0}}), transfer(1, 0, 400, {{2, 0}}),
          transfer(2, 0, 400, {{0, 0}})}},
    };
    // Each 400-byte send takes 100 cycles, more than the latency between these tiles, so every
    // order in the cycle has a large positive gap; each round pushes the starts later and the
    // rounds run out.
    for (const auto& c : cases) {
        const auto schedule = ExchangeSchedule::compile(c.transfers);
        ASSERT_FALSE(schedule.has_value()) << c.name;
        EXPECT_EQ(schedule.error(), ExchangeError::Schedule{unorderable}) << c.name;
    }
}

TEST(ExchangeSchedule, RandomPhasesThatReceiveWhereTheySendKeepEveryPromise) {
    // Eight tiles, 64-byte cells at four addresses each: every receiver writes a cell
    // of its own, every send reads one to three cells, so overwrites abound.
    std::mt19937 random(12345);
    const auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    int compiled = 0;
    for (int phase = 0; phase < 300; ++phase) {
        std::vector<ExchangeTransfer> transfers;
        // One flag per cell of the eight tiles, shared by all transfers of the phase, so no two
        // copies write the same cell and the overlap error cannot occur; only the unorderable
        // refusal is acceptable.
        std::vector<bool> written(8 * 4, false);
        // Maps the eight logical tiles to physical tiles 0, 97, 194 up to 679; for t below 8 the
        // modulo leaves the product unchanged.
        const auto tile_of = [](unsigned t) { return static_cast<std::uint16_t>(t * 97 % 1472); };
        const int count = 1 + static_cast<int>(below(10));
        for (int n = 0; n < count; ++n) {
            const unsigned sender = below(8);
            const unsigned cells = 1 + below(3);
            // first runs from 0 to 4 - cells, so the source's cells stay within the four of its
            // tile.
            const unsigned first = below(5 - cells);
            ExchangeTransfer t = transfer(tile_of(sender), first * 64, cells * 64, {});
            const unsigned receivers = 1 + below(3);
            for (unsigned k = 0; k < receivers; ++k) {
                const unsigned receiver = below(8);
                const unsigned cell = below(5 - cells);
                // A receiver is dropped, not retried, when it is the sender, one of its cells is
                // taken, or the tile already receives this transfer; a transfer left with no
                // receivers is skipped.
                bool free = receiver != sender;
                for (unsigned c = 0; c < cells && free; ++c) {
                    free = !written[receiver * 4 + cell + c];
                }
                for (const ExchangeReceiver& r : t.receivers) {
                    free = free && r.tile != tile_of(receiver);
                }
                if (free) {
                    for (unsigned c = 0; c < cells; ++c) {
                        written[receiver * 4 + cell + c] = true;
                    }
                    t.receivers.push_back({tile_of(receiver), cell * 64});
                }
            }
            if (!t.receivers.empty()) {
                transfers.push_back(std::move(t));
            }
        }
        const auto schedule = ExchangeSchedule::compile(transfers);
        if (!schedule) {
            EXPECT_EQ(schedule.error(), ExchangeError::Schedule{unorderable}) << phase;
            continue;
        }
        ++compiled;
        EXPECT_EQ(broken_promise(*schedule), "") << "phase " << phase;
    }
    // At least half of the 300 phases must compile, so a compiler that refused every phase would
    // fail here.
    EXPECT_GT(compiled, 150);
}

TEST(ExchangeSchedule, LatencyGrowsWithRowAndColumnDistance) {
    // Tiles 0 and 2 differ only in position and 0 and 64 only in row; 22 * 64 + 63 is 22 rows and
    // 63 positions from tile 0.
    EXPECT_EQ(exchange_latency_cycles(0, 0), exchange_base_latency_cycles);
    EXPECT_EQ(exchange_latency_cycles(0, 2), exchange_base_latency_cycles + 2);
    EXPECT_EQ(exchange_latency_cycles(0, 64), exchange_base_latency_cycles + 1);
    EXPECT_EQ(exchange_latency_cycles(22 * 64 + 63, 0), exchange_base_latency_cycles + 22 + 63);
    EXPECT_EQ(exchange_latency_cycles(5 * 64 + 3, 2 * 64 + 10),
              exchange_latency_cycles(2 * 64 + 10, 5 * 64 + 3));
    EXPECT_EQ(exchange_send_cycles(1), 1u);
    EXPECT_EQ(exchange_send_cycles(8), 2u);
    EXPECT_EQ(exchange_send_cycles(9), 3u);
}

TEST(ExchangeSchedule, MulticastCostsOneSendAndEndsAtTheFarthestReceiver) {
    // The tile with the highest row and position sets end_cycle; the 64 bytes cost the sender 16
    // cycles once, not once per receiver.
    const std::uint16_t far = 22 * 64 + 63;
    const auto schedule = ExchangeSchedule::compile({transfer(0, 0, 64, {{1, 0}, {far, 0}})});
    ASSERT_TRUE(schedule.has_value());
    const TimedTransfer& timed = schedule->transfers()[0];
    EXPECT_EQ(timed.start_cycle, 0u);
    EXPECT_EQ(timed.send_cycles, 16u);
    EXPECT_EQ(timed.end_cycle, exchange_latency_cycles(0, far) + 16u);
    EXPECT_EQ(schedule->cycles(), timed.end_cycle);
}

TEST(ExchangeSchedule, SlotsSerialiseOnBusyPortsOnly) {
    const auto schedule = ExchangeSchedule::compile({
        transfer(0, 0, 40, {{64, 0}}),    // sender 0: cycles 0-10
        transfer(0, 40, 40, {{128, 0}}),  // sender 0 again: waits for its port
        transfer(2, 0, 40, {{64, 40}}),   // receiver 64 busy until the first copy lands
        transfer(4, 0, 40, {{192, 0}}),   // independent: starts at once
    });
    ASSERT_TRUE(schedule.has_value());
    const auto timed = schedule->transfers();
    EXPECT_EQ(timed[0].start_cycle, 0u);
    EXPECT_EQ(timed[1].start_cycle, 10u);
    // Tile 64 is free from latency(0, 64) + 10, and transfer 2 starts just early enough that its
    // first byte lands at that cycle.
    const std::uint32_t first_lands = exchange_latency_cycles(0, 64) + 10;
    EXPECT_EQ(timed[2].start_cycle, first_lands - exchange_latency_cycles(2, 64));
    EXPECT_EQ(timed[3].start_cycle, 0u);
    for (const TimedTransfer& t : timed) {
        EXPECT_LE(t.end_cycle, schedule->cycles());
    }
}

TEST(ExchangeSchedule, SameListGivesSameSchedule) {
    std::vector<ExchangeTransfer> transfers;
    // Tile t sends [0,256) to (7t + 3) mod 1472 at 256; 7 is coprime to 1472 so every tile
    // receives exactly once, 7t + 3 never equals t because 6t + 3 is odd, and no received range
    // meets a sent one, so the phase has no overwrite orders.
    for (std::uint16_t tile = 0; tile < 1472; ++tile) {
        transfers.push_back(
            transfer(tile, 0, 256, {{static_cast<std::uint16_t>((tile * 7 + 3) % 1472), 256}}));
    }
    const auto first = ExchangeSchedule::compile(transfers);
    const auto second = ExchangeSchedule::compile(transfers);
    ASSERT_TRUE(first.has_value() && second.has_value());
    ASSERT_EQ(first->cycles(), second->cycles());
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        EXPECT_EQ(first->transfers()[i].start_cycle, second->transfers()[i].start_cycle);
        EXPECT_EQ(first->transfers()[i].transfer, transfers[i]);
    }
}

TEST(ExchangeSchedule, AMovedSlotKeepsItsTransferAndMovesItsEnd) {
    const auto schedule = ExchangeSchedule::compile({
        transfer(0, 0, 40, {{64, 0}}),
        transfer(2, 0, 40, {{64, 40}}),
    });
    ASSERT_TRUE(schedule.has_value());
    // Moving transfer 1 to 500 leaves transfer 0's slot alone, and the phase end follows transfer
    // 1's new end.
    const ExchangeSchedule moved = schedule->with_start_cycle(1, 500);
    EXPECT_EQ(moved.transfers()[0].start_cycle, schedule->transfers()[0].start_cycle);
    EXPECT_EQ(moved.transfers()[1].transfer, schedule->transfers()[1].transfer);
    EXPECT_EQ(moved.transfers()[1].start_cycle, 500u);
    EXPECT_EQ(moved.transfers()[1].end_cycle, 500u + exchange_latency_cycles(2, 64) + 10);
    EXPECT_EQ(moved.cycles(), moved.transfers()[1].end_cycle);
    // Start 0 makes transfer 1's copy reach tile 64 while transfer 0's is still landing; the
    // unchecked move allows it and broken_promise reports it.
    EXPECT_NE(broken_promise(schedule->with_start_cycle(1, 0)), "");
}

TEST(ExchangeSchedule, EmptyPhaseTakesNoCycles) {
    // A compiled empty list and a default-constructed schedule both count as empty and take 0
    // cycles.
    const auto schedule = ExchangeSchedule::compile({});
    ASSERT_TRUE(schedule.has_value());
    EXPECT_TRUE(schedule->empty());
    EXPECT_EQ(schedule->cycles(), 0u);
    EXPECT_TRUE(ExchangeSchedule().empty());
}

}  // namespace
}  // namespace ipu_exchange
