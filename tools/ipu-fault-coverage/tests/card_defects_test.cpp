/*
 * Checks draw_defects, which for a count and a seed draws that many card defects of each of four
 * kinds. Each defect is a fault that the simulator reads back unchanged from its text, and its
 * trigger is one in 1. Draws repeat for the same arguments. Over many draws, stuck SRAM cells must
 * cover the whole chip, and route-value defects must take only values that a C600 tile's route
 * holds.
 */
#include "ipu_fault_coverage/card_defects.hpp"

#include <gtest/gtest.h>

#include <set>

#include "ipu_exchange/c600_sram.hpp"

namespace ipu_fault_coverage {
namespace {

TEST(CardDefects, EachKindIsDrawnAsOftenAsAskedAndReadsBackFromItsText) {
    const auto defects = draw_defects(200, 11);
    // 200 of each of the four kinds gives 800.
    ASSERT_EQ(defects.size(), 800u);
    std::map<DefectKind, std::size_t> drawn;
    for (const CardDefect& defect : defects) {
        ++drawn[defect.kind];
        const std::string text = ipu_sim::fault_text(defect.fault);
        const auto parsed = ipu_sim::parse_fault(text);
        ASSERT_TRUE(parsed.has_value()) << text << ": " << parsed.error();
        EXPECT_EQ(*parsed, defect.fault) << text;
        EXPECT_EQ(defect.fault.trigger.one_in, 1u) << text;
    }
    for (const DefectKind kind : {DefectKind::sram_cell, DefectKind::exchange_port,
                                  DefectKind::integer_unit, DefectKind::host_route_value}) {
        EXPECT_EQ(drawn[kind], 200u) << defect_name(kind);
    }
    // The same count and seed give the same list, so a set of defects can be drawn again from its
    // seed.
    EXPECT_EQ(draw_defects(200, 11), defects);
}

// A stuck cell is one byte of one tile anywhere in SRAM; over many draws they
// spread over the whole chip, both values and every bit.
TEST(CardDefects, StuckCellsSpreadOverEveryTileAddressBitAndValue) {
    std::set<std::uint32_t> tile_eighths;
    std::set<std::uint32_t> address_eighths;
    std::set<std::uint32_t> bits;
    std::set<ipu_sim::FaultKind> values;
    for (const CardDefect& defect : draw_defects(300, 3)) {
        if (defect.kind != DefectKind::sram_cell) {
            continue;
        }
        const ipu_sim::FaultSpec& fault = defect.fault;
        ASSERT_EQ(fault.site, ipu_sim::FaultSite::SramStorage);
        ASSERT_TRUE(fault.tile && fault.address);
        // Buckets the 1472 tiles into eighths; tile 700, for example, gives 5600 / 1472 = 3. Eight
        // buckets hit means tiles from every part of the chip were drawn.
        tile_eighths.insert(*fault.tile * 8u / 1472u);
        address_eighths.insert(
            static_cast<std::uint32_t>(*fault.address * 8ull / ipu_exchange::c600_tile_sram_bytes));
        bits.insert(fault.bit);
        values.insert(fault.kind);
    }
    EXPECT_EQ(tile_eighths.size(), 8u);
    EXPECT_EQ(address_eighths.size(), 8u);
    EXPECT_EQ(bits.size(), 8u);
    // Both stuck values must appear among the drawn cells.
    EXPECT_EQ(values.size(), 2u);
}

// Only values that some tile's route holds are drawn: a column value has bit 1
// clear and is below 64, a row below 23, a lane 0 or 1.
TEST(CardDefects, RouteValuesAreValuesOfC600Tiles) {
    for (const CardDefect& defect : draw_defects(300, 5)) {
        if (defect.kind != DefectKind::host_route_value) {
            continue;
        }
        const ipu_sim::FaultSpec& fault = defect.fault;
        ASSERT_TRUE(fault.value.has_value());
        switch (fault.field) {
            case ipu_sim::RouteField::Row:
                EXPECT_LT(*fault.value, 23u);
                break;
            case ipu_sim::RouteField::Column:
                // For example, 61 is 0b111101, with bit 1 clear and below 64.
                EXPECT_EQ(*fault.value & 2u, 0u);
                EXPECT_LT(*fault.value, 64u);
                break;
            case ipu_sim::RouteField::Lane:
                EXPECT_LT(*fault.value, 2u);
                break;
        }
    }
}

}  // namespace
}  // namespace ipu_fault_coverage
