#include "ipu_runner/sram_march.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "ipu_exchange/c600_sram.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_sim/device.hpp"
#include "ipu_sim/fault.hpp"

namespace ipu_runner {
namespace {

const std::vector<std::uint16_t> tiles{0, 700, 1471};

DeviceStep march_with(std::string_view fault) {
    ipu_sim::Device card(ipu_sim::DeviceConfig{.fault = ipu_sim::parse_fault(fault).value(),
                                               .fault_sink = [](std::string_view) {},
                                               .power_on_seed = 0x5eed});
    return march_sram(card, tiles);
}

// Words differ wherever one address bit does, so that a decoder that confuses
// two addresses shows; and a word and its complement give every bit both values.
TEST(SramMarch, WordsDifferAcrossEveryAddressBitAndTile) {
    for (const std::uint32_t address : {0x0u, 0x1234u, 0x9bffcu}) {
        for (unsigned bit = 2; bit <= 19; ++bit) {
            EXPECT_NE(march_word(7, address), march_word(7, address ^ (1u << bit)))
                << address << " bit " << bit;
        }
        EXPECT_NE(march_word(7, address), march_word(8, address));
    }
}

TEST(SramMarch, ASoundCardPassesAndIsLeftCleared) {
    ipu_sim::Device card(ipu_sim::DeviceConfig{.power_on_seed = 3});
    ASSERT_TRUE(march_sram(card, tiles).has_value());
    const auto after = card.host_read(physical_tile(700), 16, 4096);
    EXPECT_EQ(after, std::vector<std::uint8_t>(4096, 0));
}

TEST(SramMarch, NamesTheTileTheByteAndTheBitOfAFaultyCellOrDecoder) {
    const std::string tile_700 = std::to_string(physical_tile(700));
    const struct {
        std::string fault;
        std::string start;
        std::string clue;
    } cases[] = {
        // Bit 5 of the byte at 0x4b01 reads 1 whatever was written: the words show it
        // or, where they hold a 1 there, their complements do.
        {"sram-storage:stuck-1,bit=5,tile=" + tile_700 + ",address=19201", "SRAM march, ",
         "address 0x4b01: expected "},
        {"sram-decode:stuck-0,bit=13,tile=" + tile_700, "SRAM march, words: first mismatch",
         "(address bit 13)"},
    };
    for (const auto& c : cases) {
        const auto marched = march_with(c.fault);
        ASSERT_FALSE(marched.has_value()) << c.fault;
        const std::string& line = marched.error().line;
        EXPECT_TRUE(line.starts_with(c.start)) << line;
        EXPECT_NE(line.find("tile 700 (physical " + tile_700 + ", "), std::string::npos) << line;
        EXPECT_NE(line.find(c.clue), std::string::npos) << line;
    }
    const auto cell = march_with("sram-storage:stuck-1,bit=5,tile=" + tile_700 + ",address=19201");
    EXPECT_NE(cell.error().line.find("(bits 0x20); 1 word read back wrong"), std::string::npos)
        << cell.error().line;
}

}  // namespace
}  // namespace ipu_runner
