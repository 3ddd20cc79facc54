/*
 * Tests tile_io's host helpers on a simulated device. Bytes written with write_tile and fenced
 * read back through check_tile. check_tiles reports the first expectation that differs, giving its
 * logical tile, placement and address. Refusals of a bad tile or address become failed steps that
 * name the step. A build that failed makes run_built_program fail without running anything.
 */
#include "ipu_runner/tile_io.hpp"

#include <gtest/gtest.h>

namespace ipu_runner {
namespace {

TEST(TileIo, WrittenBytesCheckOutAndADifferenceIsReportedWhereItIs) {
    ipu_sim::Device device;
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(write_tile(device, 1471, 0x100, bytes).has_value());
    device.fence();
    EXPECT_TRUE(check_tile(device, {"D2H", 1471, 0x100, bytes}).has_value());

    std::vector<std::uint8_t> wrong = bytes;
    // Byte 4 of the range sits at 0x100 + 4 = 0x104, the address the line must report.
    wrong[4] = 9;
    const auto checked = check_tiles(device, std::vector<TileExpectation>{
                                                 {"D2H", 1471, 0x100, bytes},
                                                 {"second read", 1471, 0x100, wrong},
                                             });
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().status, ExitStatus::failed);
    // The first expectation still matches, so the line names the second; bits 0x0c is 0x09 XOR
    // 0x05.
    EXPECT_EQ(checked.error().line,
              "second read: first mismatch at tile 1471 (physical 63, row 0 column 61 lane 1), "
              "address 0x104: expected 0x09, actual 0x05 (bits 0x0c)");
}

TEST(TileIo, RefusalsBecomeFailuresNamingTheStep) {
    ipu_sim::Device device;
    const std::vector<std::uint8_t> bytes(8, 0);
    // 1472 is one past the last tile, and 8 bytes from 638972 (0x9bffc) end at 638980, beyond the
    // 638976 bytes of a tile's SRAM.
    const struct {
        DeviceStep step;
        std::string line;
    } cases[] = {
        {write_tile(device, 1472, 0, bytes),
         "device refused H2D write to tile 1472 (physical 1472) at 0x0: Tile(1472)"},
        {write_tile(device, 3, 638972, bytes),
         "device refused H2D write to tile 3 (physical 66, row 1 column 0 lane 1) at 0x9bffc: "
         "Address(638972)"},
        {check_tile(device, {"D2H", 2000, 0, bytes}),
         "device refused D2H read of tile 2000 (physical 2000) at 0x0: Tile(2000)"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.step.has_value()) << c.line;
        EXPECT_EQ(c.step.error().status, ExitStatus::failed);
        EXPECT_EQ(c.step.error().line, c.line);
    }
}

TEST(TileIo, ARefusedBuildFailsAsTheStepThatBuiltItAndRunsNothing) {
    ipu_sim::Device device;
    const auto ran = run_built_program(
        device, ProgramBuild(std::unexpected(ipu_exchange::ExchangeError::DuplicateTile{})),
        "compiling the test graph", "the test graph");
    ASSERT_FALSE(ran.has_value());
    EXPECT_EQ(ran.error().status, ExitStatus::failed);
    EXPECT_EQ(ran.error().line, "device refused compiling the test graph: DuplicateTile");
    // The clock still at 0 shows that no program ran.
    EXPECT_EQ(device.cycle(), 0u);
}

}  // namespace
}  // namespace ipu_runner
