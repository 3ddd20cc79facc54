#include "ipu_runner/watched_memory.hpp"

#include <gtest/gtest.h>

#include "ipu_runner/pattern.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_runner/tile_place.hpp"
#include "ipu_sim/tile_memory.hpp"

namespace ipu_runner {
namespace {

using Ranges = std::vector<ipu_card::ByteRange>;

TEST(GuardRanges, FlankEveryRangeFillNearGapsAndStayInsideSram) {
    // 0x1000 and 0x1400 are 0x3c0 apart: the gap is filled; 0x8000 is far.
    EXPECT_EQ(
        guard_ranges(Ranges{{0x1400, 0x40}, {0x1000, 0x40}, {0x8000, 0x10}}),
        (Ranges{
            {0x0f00, 0x100}, {0x1040, 0x3c0}, {0x1440, 0x100}, {0x7f00, 0x100}, {0x8010, 0x100}}));
    EXPECT_EQ(guard_ranges(Ranges{{0x10, 0x10}, {0x9bff0, 0x10}}),
              (Ranges{{0x0, 0x10}, {0x20, 0x100}, {0x9bef0, 0x100}}));
}

TEST(SentinelPattern, DifferBetweenTilesAndAddresses) {
    const auto a = sentinel_pattern(5, {0x1000, 64});
    EXPECT_NE(a, sentinel_pattern(6, {0x1000, 64}));
    EXPECT_NE(a, sentinel_pattern(5, {0x1040, 64}));
    EXPECT_EQ(sentinel_pattern(5, {0x1010, 8}),
              std::vector<std::uint8_t>(a.begin() + 16, a.begin() + 24));
}

struct Watched {
    ipu_sim::Device device;
    std::vector<TileExpectation> expectations;
};

// Tile 1471 holds 64 bytes at 0x60000 and 6 at 0x60103; tile 3 holds 4 at 0x10.
Watched watched_run() {
    Watched run{ipu_sim::Device{},
                {{"first data", 1471, 0x60000, pattern_bytes({1, 1471}, 0x60000, 64)},
                 {"second data", 1471, 0x60103, pattern_bytes({1, 1471}, 0x60103, 6)},
                 {"third data", 3, 0x10, pattern_bytes({1, 3}, 0x10, 4)}}};
    return run;
}

TEST(WatchedMemory, PassesWhenOnlyTheDataIsWrittenAndCountsEveryWatchedByte) {
    Watched run = watched_run();
    const WatchedMemory watched(run.expectations);
    ASSERT_TRUE(watched.write_sentinels(run.device).has_value());
    for (const TileExpectation& e : run.expectations) {
        ASSERT_TRUE(write_tile(run.device, e.tile, e.address, e.bytes).has_value());
    }
    run.device.fence();
    const auto checked = watched.check(run.device, {});
    ASSERT_TRUE(checked.has_value()) << checked.error().line;
    EXPECT_EQ(*checked, watched.checked_bytes());
    EXPECT_GT(*checked, 64u + 6 + 4);
}

TEST(WatchedMemory, NamesWhatAStrayOrMissingWriteHit) {
    const struct {
        std::uint16_t tile;
        std::uint32_t address;
        std::string line;
    } cases[] = {
        // One byte past the first range, in its guard.
        {1471, 0x60040,
         "guard beside written data: first mismatch at tile 1471 (physical 63, row 0 column "
         "61 lane 1), address 0x60040: expected "},
        // 0x60001 with bit 18 cleared, in a page the run never writes.
        {1471, 0x20001,
         "never-written address alias: first mismatch at tile 1471 (physical 63, "
         "row 0 column 61 lane 1), address 0x20001: expected 0xa5, "},
        // 0x10 with bit 9 set, in the page of tile 3's range.
        {3, 0x210, "address-alias sentinel: first mismatch at tile 3 (physical "},
        // 0x10 with bit 2 set, inside the guard of tile 3's range.
        {3, 0x14, "guard beside written data: first mismatch at tile 3 (physical "},
        // In the page of tile 1471's ranges, but in no guard and no alias.
        {1471, 0x60f00,
         "SRAM the run never wrote: first mismatch at tile 1471 (physical 63, row 0 column 61 "
         "lane 1), address 0x60f00: expected 0xa5, "},
        // In a page of tile 3 far from its range, and on a tile the run never writes.
        {3, 0x50000, "SRAM the run never wrote: first mismatch at tile 3 (physical "},
        {700, 0x1234, "SRAM the run never wrote: first mismatch at tile 700 (physical "},
        // A data byte of the second range written twice with the wrong value.
        {1471, 0x60105,
         "second data: first mismatch at tile 1471 (physical 63, row 0 column 61 "
         "lane 1), address 0x60105: expected "},
    };
    for (const auto& c : cases) {
        Watched run = watched_run();
        const WatchedMemory watched(run.expectations);
        ASSERT_TRUE(watched.write_sentinels(run.device).has_value());
        for (const TileExpectation& e : run.expectations) {
            ASSERT_TRUE(write_tile(run.device, e.tile, e.address, e.bytes).has_value());
        }
        run.device.fence();
        std::uint8_t held = 0;
        ASSERT_TRUE(run.device.host_read(physical_tile(c.tile), c.address, {&held, 1}).has_value());
        const std::uint8_t stray = held ^ 0x10;
        ASSERT_TRUE(write_tile(run.device, c.tile, c.address, {&stray, 1}).has_value());
        run.device.fence();
        const auto checked = watched.check(run.device, {});
        ASSERT_FALSE(checked.has_value()) << c.line;
        EXPECT_TRUE(checked.error().line.starts_with(c.line)) << checked.error().line;
        EXPECT_TRUE(checked.error().line.ends_with("(bits 0x10)")) << checked.error().line;
    }
}

// Writes the run's sentinels and data as a run would, then `extra` bytes.
void write_run(Watched& run, const WatchedMemory& watched, const TileExpectation& extra) {
    ASSERT_TRUE(watched.write_sentinels(run.device).has_value());
    for (const TileExpectation& e : run.expectations) {
        ASSERT_TRUE(write_tile(run.device, e.tile, e.address, e.bytes).has_value());
    }
    ASSERT_TRUE(write_tile(run.device, extra.tile, extra.address, extra.bytes).has_value());
    run.device.fence();
}

TEST(WatchedMemory, ComparesTheDataBeforeTheSentinelsAndSaysWhereStrayBytesBelong) {
    Watched run = watched_run();
    const WatchedMemory watched(run.expectations);
    // The first 8 bytes of tile 1471's data land again 0x40 further on, in its guard.
    write_run(run, watched, {"", 1471, 0x60040, pattern_bytes({1, 1471}, 0x60000, 8)});
    const auto stray = watched.check(run.device, {});
    ASSERT_FALSE(stray.has_value());
    EXPECT_TRUE(stray.error().line.starts_with(
        "guard beside written data: first mismatch at tile 1471 (physical 63, row 0 column 61 "
        "lane 1), address 0x60040: "))
        << stray.error().line;
    EXPECT_TRUE(
        stray.error().line.ends_with("; these bytes belong at address 0x60000 (address bit 6)"))
        << stray.error().line;

    // A wrong data byte on tile 3 comes first, although tile 1471's guard is read first.
    const std::uint8_t wrong = pattern_bytes({1, 3}, 0x12, 1)[0] ^ 1;
    ASSERT_TRUE(write_tile(run.device, 3, 0x12, {&wrong, 1}).has_value());
    run.device.fence();
    const auto both = watched.check(run.device, {});
    ASSERT_FALSE(both.has_value());
    EXPECT_TRUE(both.error().line.starts_with("third data: first mismatch at tile 3 ("))
        << both.error().line;
}

// The failure line of a check of the run after it also wrote `extra`.
std::string line_after_writing(const TileExpectation& extra) {
    Watched run = watched_run();
    const WatchedMemory watched(run.expectations);
    write_run(run, watched, extra);
    const auto checked = watched.check(run.device, {});
    return checked ? "" : checked.error().line;
}

TEST(WatchedMemory, NoTileMayHoldAPageOfSramBeyondTheRunsOwn) {
    // Tile 1471's first 8 bytes land on tile 700 too: the line says where they belong.
    const std::string copy =
        line_after_writing({"", 700, 0x60000, pattern_bytes({1, 1471}, 0x60000, 8)});
    EXPECT_TRUE(copy.starts_with("SRAM the run never wrote: first mismatch at tile 700 (physical "))
        << copy;
    EXPECT_TRUE(copy.ends_with(
        "; these bytes belong on tile 1471 (physical 63, row 0 column 61 lane 1) at address "
        "0x60000"))
        << copy;

    // A write whose bytes read as never written still takes a page.
    EXPECT_EQ(line_after_writing({"", 700, 0x2000, {ipu_sim::unwritten_sram_fill}}),
              "SRAM the run never wrote: " + tile_place(700) +
                  " holds 4096 bytes of SRAM pages where the run wrote into 0, though every "
                  "byte outside them reads as never written");
}

TEST(WatchedMemory, BeforeTheWorkTheInputsAndSentinelsMustHaveLanded) {
    const TileExpectation input{"input", 3, 0x10, pattern_bytes({1, 3}, 0x10, 4)};
    Watched sound = watched_run();
    const WatchedMemory watched(sound.expectations);
    write_run(sound, watched, input);
    const auto landed = watched.check_landed(sound.device, {&input, 1});
    ASSERT_TRUE(landed.has_value()) << landed.error().line;
    EXPECT_GT(*landed, 4u);

    // Packets to tile 3 land only after a program has run.
    Watched late{ipu_sim::Device({.fault = ipu_sim::parse_fault("h2d-payload:delay,tile=" +
                                                                std::to_string(physical_tile(3)))
                                               .value(),
                                  .fault_sink = [](std::string_view) {}}),
                 sound.expectations};
    write_run(late, watched, input);
    const auto missing = watched.check_landed(late.device, {&input, 1});
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().line.starts_with("input: first mismatch at tile 3 ("))
        << missing.error().line;
    EXPECT_TRUE(missing.error().line.ends_with("; it reads as never-written SRAM"))
        << missing.error().line;
}

}  // namespace
}  // namespace ipu_runner
