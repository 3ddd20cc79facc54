/*
 * Tests the self-contained HTML heatmap page. page_of encodes a report, lets a HeatmapPageBuilder
 * gather the profile while ProfileView::open reads it, and then writes the page. data_text and
 * timelines_of cut out the JSON data script and the plain-text timelines script. The tests check
 * the aggregates, the bounds on names, escaping that keeps hostile text inside its element, that
 * nothing is fetched from outside, and pages for off-grid tiles and for empty profiles.
 */
#include "ipu_profile/heatmap_page.hpp"

#include <gtest/gtest.h>

#include <ipu_package/profile_writer.hpp>
#include <sstream>

#include "small_profile.hpp"

namespace ipu_profile {
namespace {

constexpr std::string_view data_open = R"(<script type="application/json" id="profile-data">)";
constexpr std::string_view timelines_open = R"(<script type="text/plain" id="profile-timelines">)";

// The page of `report`, gathered while its encoded profile is checked, as the tool does.
std::string page_of(const ipu_package::ProfileReport& report, std::string_view title = "small") {
    const auto encoded = ipu_package::encode_profile(report, 1);
    EXPECT_TRUE(encoded.has_value());
    HeatmapPageBuilder page;
    const auto view = ipu_package::ProfileView::open(
        ipu_package::InputStream::from_bytes(encoded.value_or("")), page);
    EXPECT_TRUE(view.has_value());
    std::ostringstream out;
    // write is called on the moved builder after open has returned, so the page is built from what
    // the view fed it.
    std::move(page).write(report.clock_hz, title, out, 3);
    return out.str();
}

// The text of the page's element that starts with `open_tag`.
std::string element_text(const std::string& page, std::string_view open_tag) {
    const std::size_t open = page.find(open_tag);
    EXPECT_NE(open, std::string::npos);
    const std::size_t start = open + open_tag.size();
    // The text ends at the first closing script tag after the opening one, which works only
    // because the embedded text cannot contain that tag.
    return page.substr(start, page.find("</script>", start) - start);
}

std::string data_text(const std::string& page) {
    return element_text(page, data_open);
}

// The page's timelines, one line per tile of the data's "tiles".
std::vector<std::string> timelines_of(const std::string& page) {
    std::vector<std::string> lines;
    std::istringstream text(element_text(page, timelines_open));
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::size_t occurrences(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    // Searching again from at + 1 also counts overlapping matches.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(HeatmapPage, EmbedsAggregatesNamesAndEachTilesTimeline) {
    const std::string page = page_of(testing::small_report());
    const Json data = Json::parse(data_text(page));
    EXPECT_EQ(data["title"], "small");
    EXPECT_EQ(data["clock_hz"], 1'000'000'000u);
    EXPECT_EQ(data["tile_count"], 3);
    EXPECT_EQ(data["kinds"], Json::parse(R"(["exchange","compute","synchronization","idle"])"));
    // Cycles per kind follow the order of "kinds": exchange 60, compute 420, synchronization 10,
    // idle 40. Each "names" entry is an operation, a kernel and an index into "kinds", so
    // ["wait","idle",3] is an idle step.
    EXPECT_EQ(data["kind_cycles"], Json::parse("[60,420,10,40]"));
    EXPECT_EQ(data["span"], Json::parse(R"({"first_cycle":100,"last_cycle":520})"));
    // Each operation, kernel and kind once, in the order they first appear.
    EXPECT_EQ(data["names"], Json::parse(R"([["load","dma",0],["matmul","mm16",1],["wait","idle",3],
        ["sync","barrier",2],["matmul","mm8",1]])"));

    const Json& tiles = data["tiles"];
    ASSERT_EQ(tiles.size(), 3u);
    const Json& tile_65 = tiles[1];
    EXPECT_EQ(tile_65["physical"], 65);
    EXPECT_EQ(tile_65["logical"], 88);
    EXPECT_EQ(tile_65["samples"], 4);
    // Tile 65's sums come from its samples. The load from 100 to 160 gives 60 exchange cycles. The
    // matmul from 160 to 460, plus the repeated entry's matmul from 500 to 520, gives 320 compute
    // cycles. The wait from 460 to 500 gives 40 idle cycles.
    EXPECT_EQ(tile_65["cycles"], Json::parse("[60,320,0,40]"));
    EXPECT_EQ(tile_65["per"], 1);
    // The timelines are compared as whole strings. The third tile has no samples and gives an
    // empty line.
    EXPECT_EQ(timelines_of(page), (std::vector<std::string>{
                                      // matmul/mm8 ends before it starts (0 cycles), after a
                                      // gap from 230 to 400.
                                      "DwHkD"
                                      "GK"
                                      "J0KA",
                                      // load 100 to 160, matmul to 460, wait to 500, and the
                                      // repeated entry's matmul to 520.
                                      "BoG8B"
                                      "CsJ"
                                      "EoB"
                                      "CU",
                                      "",
                                  }));

    ASSERT_EQ(data["costliest"].size(), 3u);
    EXPECT_EQ(data["costliest"][0]["operation"], "matmul");
    EXPECT_EQ(data["costliest"][0]["cycles"], 420);
    // All of matmul's 420 cycles fall under kind 1, compute, so its kinds list holds only that
    // index.
    EXPECT_EQ(data["costliest"][0]["kinds"], Json::parse("[1]"));
}

TEST(HeatmapPage, NamesAreBoundedInNumberAndLength) {
    ipu_package::ProfileReport report{.clock_hz = 1, .tiles = {{.physical_tile = 7}}};
    // Makes ten more distinct operations than kMaxNames, alternating between compute and idle.
    for (std::uint32_t i = 0; i < HeatmapPageBuilder::kMaxNames + 10; ++i) {
        report.tiles[0].samples.push_back(
            {.step = {.operation = "op" + std::to_string(i),
                      .kind = i % 2 == 0 ? ProfileStepKind::Compute : ProfileStepKind::Idle},
             .start_cycle = i,
             .end_cycle = i + 1});
    }
    // kMaxTextBytes − 1 ASCII bytes plus the two-byte é put the kernel one byte over the limit.
    report.tiles[0].samples[0].step.kernel = std::string(kMaxTextBytes - 1, 'k') + "\u00e9";
    const Json data = Json::parse(data_text(page_of(report)));
    const Json& names = data["names"];
    // Steps past kMaxNames fold into one "other steps" entry per kind that overflows. Here those
    // kinds are compute (1) and idle (3), hence two extra entries.
    ASSERT_EQ(names.size(), HeatmapPageBuilder::kMaxNames + 2);
    EXPECT_EQ(names[HeatmapPageBuilder::kMaxNames], Json::parse(R"(["other steps","",1])"));
    EXPECT_EQ(names[HeatmapPageBuilder::kMaxNames + 1], Json::parse(R"(["other steps","",3])"));
    // Cut before the two-byte character that would cross the limit.
    EXPECT_EQ(names[0][1], std::string(kMaxTextBytes - 1, 'k') + "\u2026");
}

TEST(HeatmapPage, HostileNamesStayDataInsideTheScriptElement) {
    ipu_package::ProfileReport report = testing::small_report();
    const std::string hostile = "</script><script>alert(1)</script><!--&amp;";
    report.tiles[0].samples[1].step.operation = hostile;
    report.tiles[0].samples[1].step.metadata = {{hostile, hostile}};
    const std::string page = page_of(report, hostile);

    const std::string data = data_text(page);
    // Every <, > and & in the data is escaped, so no text from the report can form a tag or an
    // entity.
    EXPECT_EQ(data.find_first_of("<>&"), std::string::npos);
    // The page's own three script elements, and nothing the names could have opened.
    EXPECT_EQ(occurrences(page, "<script"), 3u);
    EXPECT_EQ(occurrences(page, "</script>"), 3u);
    const Json parsed = Json::parse(data);
    // Escaping changes only the encoding: parsing gives back the exact hostile title and
    // operation.
    EXPECT_EQ(parsed["title"], hostile);
    EXPECT_EQ(parsed["costliest"][0]["operation"], hostile);
}

TEST(HeatmapPage, NeedsNothingFromOutside) {
    const std::string page = page_of(testing::small_report());
    EXPECT_NE(page.find("Content-Security-Policy"), std::string::npos);
    EXPECT_EQ(page.find("@PROFILE_DATA@"), std::string::npos);
    EXPECT_EQ(page.find("@PROFILE_TIMELINES@"), std::string::npos);
    EXPECT_EQ(page.find("@PAGE_SCRIPT@"), std::string::npos);
    // Any of these would load something from outside the page.
    for (const char* fetching : {"<link", "src=", "url(", "@import", "fetch(", "XMLHttpRequest"}) {
        EXPECT_EQ(page.find(fetching), std::string::npos) << fetching;
    }
}

TEST(HeatmapPage, TilesOffTheGridAndEmptyProfilesStillMakeAPage) {
    const Json off_grid = Json::parse(data_text(page_of(
        {.clock_hz = 0, .tiles = {{.physical_tile = 4'000'000'000u}, {.physical_tile = 3}}})));
    EXPECT_EQ(off_grid["tile_count"], 2);
    ASSERT_EQ(off_grid["tiles"].size(), 1u);
    EXPECT_EQ(off_grid["tiles"][0]["physical"], 3);
    EXPECT_EQ(off_grid["off_chip"], Json::parse(R"({"count":1,"first":[4000000000]})"));
    EXPECT_TRUE(off_grid["span"].is_null());

    // A zero clock rate and no tiles still give a page, with empty tile and costliest lists.
    const Json empty = Json::parse(data_text(page_of({.clock_hz = 0, .tiles = {}})));
    EXPECT_TRUE(empty["tiles"].empty());
    EXPECT_TRUE(empty["costliest"].empty());
}

TEST(ScriptSafeJson, EscapesOnlyWhatCouldEndTheElement) {
    EXPECT_EQ(script_safe_json(Json{{"a", "</script> & <!--"}, {"b", 1}}),
              R"({"a":"\u003c/script\u003e \u0026 \u003c!--","b":1})");
}

}  // namespace
}  // namespace ipu_profile
