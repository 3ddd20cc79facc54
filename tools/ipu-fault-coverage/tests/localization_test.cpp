/*
 * Checks place_of and the two matching functions. place_of ties a fault to what a failure line
 * could name: a physical tile, an address bit, a byte address or a value of a route field.
 * names_place and names_data_bit decide whether a runner's first-mismatch line names that place. A
 * number counts only when it appears whole and in its role, so 63 does not name tile 6, and the
 * logical tile number names no tile.
 */
#include "ipu_fault_coverage/localization.hpp"

#include <gtest/gtest.h>

namespace ipu_fault_coverage {
namespace {

// On a parse failure the test is marked failed and a default FaultSpec is returned, so the
// remaining cases still run.
ipu_sim::FaultSpec fault(std::string_view text) {
    const auto parsed = ipu_sim::parse_fault(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(ipu_sim::FaultSpec{});
}

TEST(Localization, AFaultIsTiedToItsTileAndToTheAddressBitItActsOn) {
    struct Case {
        std::string_view fault;
        std::optional<std::uint16_t> tile;
        std::optional<std::uint32_t> address_bit;
    };
    // Bits of sram-decode act on addresses, so they give an address bit; a payload wrap and a
    // clock drop give no place at all.
    const Case cases[] = {
        {"exchange-receiver:flip,bit=13,tile=700", 700, std::nullopt},
        {"sram-decode:stuck-1,bit=17", std::nullopt, 17},
        {"sram-decode:flip,bit=4,tile=949", 949, 4},
        {"d2h-payload:wrap,bit=16", std::nullopt, std::nullopt},
        // A data bit or a route field's bit is not an address bit.
        {"sram-storage:stuck-0,bit=3", std::nullopt, std::nullopt},
        {"h2d-route:flip,bit=2,field=row,tile=5", 5, std::nullopt},
        {"profile-clock:drop", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const FaultPlace place = place_of(fault(c.fault));
        EXPECT_EQ(place.tile, c.tile) << c.fault;
        EXPECT_EQ(place.address_bit, c.address_bit) << c.fault;
        EXPECT_EQ(place.tied(), c.tile || c.address_bit) << c.fault;
    }
}

TEST(Localization, ALineNamesAPlaceOnlyByItsWholeNumbers) {
    const std::string_view line =
        "ipu-host-e2e: H2D: first mismatch at tile 1471 (physical 63, row 0 column 61 lane 1), "
        "address 0x8000: expected 0x2d, actual 0x2f (bits 0x02); the bytes read there are those "
        "expected at address 0x0 (address bit 15)";
    struct Case {
        FaultPlace place;
        bool named;
    };
    // Tile 6 and address bit 1 begin numbers in the line but are not whole numbers there. A place
    // with both a tile and a bit needs both named, and a place with neither counts as named.
    const Case cases[] = {
        {{.tile = 63, .address_bit = std::nullopt}, true},
        {{.tile = 6, .address_bit = std::nullopt}, false},
        {{.tile = 1471, .address_bit = std::nullopt}, false},  // the logical number
        {{.tile = std::nullopt, .address_bit = 15}, true},
        {{.tile = std::nullopt, .address_bit = 1}, false},
        {{.tile = 63, .address_bit = 15}, true},
        {{.tile = 63, .address_bit = 14}, false},
        {{.tile = std::nullopt, .address_bit = std::nullopt}, true},
    };
    for (const Case& c : cases) {
        // An absent tile or bit prints as -1 in the failure message.
        EXPECT_EQ(names_place(line, c.place), c.named)
            << (c.place.tile ? *c.place.tile : -1) << " "
            << (c.place.address_bit ? static_cast<int>(*c.place.address_bit) : -1);
    }
}

// A stuck cell is tied to its tile and its byte; a route fault of one value to that
// value of its field, as a tile's route in a line shows it.
TEST(Localization, ACellIsNamedByItsByteAndARouteValueByItsField) {
    const FaultPlace cell = place_of(fault("sram-storage:stuck-1,bit=3,tile=63,address=32768"));
    ASSERT_TRUE(cell.tied());
    // 32768 is 0x8000, the address the line below shows.
    EXPECT_EQ(cell.address, 32768u);
    const FaultPlace column = place_of(fault("h2d-route:flip,bit=2,field=column,value=61"));
    ASSERT_TRUE(column.tied());
    // Lane 0, while the line shows lane 1.
    const FaultPlace lane = place_of(fault("d2h-route:flip,bit=0,field=lane,value=0"));

    const std::string_view line =
        "ipu-host-e2e: H2D: first mismatch at tile 1471 (physical 63, row 0 column 61 lane 1), "
        "address 0x8000: expected 0x2d, actual 0x25 (bits 0x08)";
    EXPECT_TRUE(names_place(line, cell));
    // bits 0x08 is bit 3; bit 4 would be 0x10.
    EXPECT_TRUE(names_data_bit(line, 3));
    EXPECT_FALSE(names_data_bit(line, 4));
    EXPECT_TRUE(names_place(line, column));
    EXPECT_FALSE(names_place(line, lane));
    // 0x80001 is not 0x8000, nor is 0x8000a.
    const std::string_view longer = "tile 1471 (physical 63, ...), address 0x8000a: expected";
    EXPECT_FALSE(names_place(longer, cell));
}

}  // namespace
}  // namespace ipu_fault_coverage
