/*
 * Tests how profile summaries are shown. Names are made safe for a terminal, and TextTable lines
 * up columns. The text and JSON forms are checked against the small report's numbers. A summary
 * built by SummaryBuilder while an encoded profile is opened must render exactly like one built by
 * summarise from the report itself. Limits on list lengths, a zero clock and an empty profile are
 * covered as well.
 */
#include <gtest/gtest.h>

#include <ipu_package/ipu_package.hpp>

#include "ipu_profile/json_forms.hpp"
#include "ipu_profile/summary_json.hpp"
#include "ipu_profile/summary_text.hpp"
#include "ipu_profile/terminal_text.hpp"
#include "ipu_profile/text_table.hpp"
#include "small_profile.hpp"

namespace ipu_profile {
namespace {

TEST(TerminalText, EscapesEveryControlCharacterAndKeepsTheRest) {
    const struct {
        std::string text;
        std::string safe;
    } cases[] = {
        {"gemm.block", "gemm.block"},
        {"\x1b[31mred", "\\u{1b}[31mred"},
        {"two\nlines\r", "two\\u{a}lines\\u{d}"},
        {"del\x7f", "del\\u{7f}"},
        {"c1 \xc2\x9b"
         "2J",
         "c1 \\u{9b}2J"},  // U+009B, the one-byte CSI
        {"caf\xc3\xa9 \xc2\xa0", "caf\xc3\xa9 \xc2\xa0"},
        {"cut \xc2", "cut \xc2"},
        {std::string("nul\0", 4), "nul\\u{0}"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(terminal_safe(row.text), row.safe) << row.safe;
    }
    // Width counts code points: "café" is five bytes but four wide.
    EXPECT_EQ(display_width("caf\xc3\xa9"), 4u);
}

TEST(TextTable, LinesUpColumnsByCodePointsWithoutTrailingBlanks) {
    // The second row's extra cell is dropped, the last row fills only its first column, and its
    // escape byte is shown escaped.
    TextTable table({{"name", Align::Left}, {"cycles", Align::Right}});
    table.add_row({"caf\xc3\xa9", "7"});
    table.add_row({"x", "12345", "ignored"});
    table.add_row({"\x1b"});
    EXPECT_EQ(table.render("  "),
              "  name    cycles\n"
              "  caf\xc3\xa9         7\n"
              "  x        12345\n"
              "  \\u{1b}\n");
}

TEST(SummaryText, ShowsTheProfilesNumbersAligned) {
    const std::string text = summary_text(summarise(testing::small_report()), 10);
    // Span 420 is 520 − 100, total 530 adds every sample's cycles, compute's share is 420/530 =
    // 79.2%, and tile 65's busy 380 of 420 is 90.5%.
    for (const char* line : {
             "clock             1000000000 Hz\n",
             "tiles             3\n",
             "tile entries      4 (some physical numbers repeat; added together)\n",
             "reversed samples  1 (end before start; counted as 0 cycles)\n",
             "span              420 cycles (0.42 us), cycle 100 to 520\n",
             "  compute             420   79.2%\n",
             "  total               530  100.0%\n",
             "    65    1       1        4          380           40       90.5%\n",
             "  matmul     mm16     compute                3     420  79.2%\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
    }
}

TEST(SummaryText, LimitsListsAndCopesWithAnEmptyProfileWithoutAClock) {
    const std::string top_one = summary_text(summarise(testing::small_report()), 1);
    // With a limit of 1, the lower-ranked "load" step and a second ranked row no longer appear.
    EXPECT_EQ(top_one.find("load"), std::string::npos);
    EXPECT_EQ(top_one.find("\n     2 "), std::string::npos);

    // A clock of 0 and no tiles must still render, with the unknown clock and the missing span
    // said in words.
    const std::string empty = summary_text(summarise({.clock_hz = 0, .tiles = {}}), 10);
    EXPECT_NE(empty.find("clock    0 Hz (unknown: cycles cannot be timed)\n"), std::string::npos)
        << empty;
    EXPECT_NE(empty.find("span     none (no samples)\n"), std::string::npos) << empty;
    EXPECT_NE(empty.find("  total                 0   0.0%\n"), std::string::npos) << empty;
}

TEST(SummaryText, EscapesNamesThatWouldDriveTheTerminal) {
    ipu_package::ProfileReport report = testing::small_report();
    // An escape sequence with a BEL terminator; every control byte in it must reach the text only
    // as an escape.
    report.tiles[0].samples[0].step.operation = "\x1b]0;owned\x07";
    const std::string text = summary_text(summarise(report), 10);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_NE(text.find("\\u{1b}]0;owned\\u{7}"), std::string::npos);
}

TEST(SummaryJson, CarriesTheSameNumbers) {
    // The limit of 2 caps busiest_tiles and costliest_steps at two entries each.
    const Json json = summary_json(summarise(testing::small_report()), 2);
    EXPECT_EQ(json["clock_hz"], 1'000'000'000u);
    EXPECT_EQ(json["tiles"], 3);
    EXPECT_EQ(json["tile_entries"], 4);
    EXPECT_EQ(json["samples"], 7);
    EXPECT_EQ(json["reversed_samples"], 1);
    EXPECT_EQ(json["total_cycles"], 530);
    EXPECT_EQ(json["span"]["first_cycle"], 100);
    EXPECT_EQ(json["span"]["cycles"], 420);
    EXPECT_DOUBLE_EQ(json["span"]["microseconds"].get<double>(), 0.42);
    EXPECT_EQ(json["kinds"][1]["kind"], "compute");
    EXPECT_EQ(json["kinds"][1]["cycles"], 420);
    // The share is a fraction of total_cycles, not of the span: 420 / 530.
    EXPECT_DOUBLE_EQ(json["kinds"][1]["share"].get<double>(), 420.0 / 530.0);
    ASSERT_EQ(json["busiest_tiles"].size(), 2u);
    EXPECT_EQ(json["busiest_tiles"][0]["physical_tile"], 65);
    EXPECT_EQ(json["busiest_tiles"][0]["row"], 1);
    EXPECT_EQ(json["busiest_tiles"][0]["busy_cycles"], 380);
    EXPECT_EQ(json["idlest_tiles"][0]["physical_tile"], 1471);
    ASSERT_EQ(json["costliest_steps"].size(), 2u);
    EXPECT_EQ(json["costliest_steps"][0]["operation"], "matmul");
    EXPECT_EQ(json["costliest_steps"][0]["kinds"], Json::array({"compute"}));
    // The second costliest step takes 60 cycles, so its share is 60 / 530.
    EXPECT_EQ(json["costliest_steps"][1]["cycles"], 60);
    EXPECT_DOUBLE_EQ(json["costliest_steps"][1]["share"].get<double>(), 60.0 / 530.0);
}

TEST(SummaryJson, HasNullsWhereTheProfileCannotSay) {
    ipu_package::ProfileReport report = testing::small_report();
    report.clock_hz = 0;
    // With no clock, cycles cannot become microseconds, so that field is null while the span
    // itself stays.
    EXPECT_TRUE(summary_json(summarise(report), 10)["span"]["microseconds"].is_null());
    // With no samples at all, the whole span is null.
    EXPECT_TRUE(summary_json(summarise({.clock_hz = 1, .tiles = {}}), 10)["span"].is_null());
}

}  // namespace
}  // namespace ipu_profile

namespace ipu_profile {
namespace {

// The summary read in place from the encoded profile shows what the report's shows.
TEST(SummaryForms, AProfileReadInPlaceSummarisesAsItsReport) {
    // The small report, an empty one without a clock, and one tile with no samples under a clock
    // of 7.
    const ipu_package::ProfileReport reports[] = {
        testing::small_report(),
        {.clock_hz = 0, .tiles = {}},
        {.clock_hz = 7, .tiles = {{.physical_tile = 3, .samples = {}}}},
    };
    for (const auto& report : reports) {
        const auto encoded = ipu_package::encode_profile(report, 2);
        ASSERT_TRUE(encoded.has_value());
        SummaryBuilder builder;
        const auto view =
            ipu_package::ProfileView::open(ipu_package::InputStream::from_bytes(*encoded), builder);
        ASSERT_TRUE(view.has_value()) << view.error();
        const ProfileSummary from_report = summarise(report);
        // The clock comes from the view's root, since the builder sees only samples; finish
        // consumes the builder.
        const ProfileSummary in_place = std::move(builder).finish(view->root().getClockHz());
        // The rendered text and JSON are compared, not the summary values.
        EXPECT_EQ(summary_text(in_place, 10), summary_text(from_report, 10));
        EXPECT_EQ(json_text(summary_json(in_place, 10), 2),
                  json_text(summary_json(from_report, 10), 2));
    }
}

}  // namespace
}  // namespace ipu_profile
