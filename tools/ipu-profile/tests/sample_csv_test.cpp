/*
 * Checks the CSV that SampleCsvWriter writes as an encoded ProfileReport is opened and checked.
 * Each test builds or borrows a report, runs it through csv_of and parses the text back with a
 * small RFC 4180 reader. The tests cover the header, row order, column count, and quoting of names
 * with separators, quotes or line breaks at every position. They also check that the metadata
 * column matches the JSON library's text for the same entries.
 */
#include "ipu_profile/sample_csv.hpp"

#include <gtest/gtest.h>

#include <ipu_package/ipu_package.hpp>
#include <sstream>

#include "ipu_profile/json_forms.hpp"
#include "small_profile.hpp"

namespace ipu_profile {
namespace {

using Row = std::vector<std::string>;

// Reads RFC 4180 CSV: quoted fields may hold commas, doubled quotes and line breaks.
std::vector<Row> parse_csv(const std::string& text) {
    // A row is pushed only at a newline outside quotes, so a last line without a trailing newline
    // is dropped. A '\r' outside quotes is kept as a field byte.
    std::vector<Row> rows;
    Row row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote, and a lone quote ends the
            // quoting.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            // An opening quote is honoured anywhere in a field, not only at its start.
            quoted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

// The CSV of `report`, written while its encoded profile is checked, as the tool does.
std::vector<Row> csv_of(const ipu_package::ProfileReport& report) {
    // value_or("") lets a failed encode still reach open, so the test reports failures instead of
    // crashing.
    const auto encoded = ipu_package::encode_profile(report, 1);
    EXPECT_TRUE(encoded.has_value());
    std::ostringstream out;
    SampleCsvWriter csv(out);
    // The writer receives the samples while open reads the encoded profile; finish is called only
    // after open has returned, before the text is taken.
    const auto view = ipu_package::ProfileView::open(
        ipu_package::InputStream::from_bytes(encoded.value_or("")), csv);
    EXPECT_TRUE(view.has_value());
    csv.finish();
    return parse_csv(out.str());
}

TEST(SampleCsv, HasAHeaderAndOneRowPerSampleInTheReportsOrder) {
    const std::vector<Row> rows = csv_of(testing::small_report());
    // Eight rows: the header and the seven samples of the small report.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0], (Row{"physical_tile", "row", "column", "sample", "kind", "operation",
                            "kernel", "local_index", "phase", "epoch", "start_cycle", "end_cycle",
                            "cycles", "metadata"}));
    EXPECT_EQ(rows[2], (Row{"65", "1", "1", "1", "compute", "matmul", "mm16", "160", "1", "2",
                            "160", "460", "300", R"({"block":["3","4"]})"}));
    // Its end cycle, 300, is before its start, 400, so its cycles column shows 0.
    EXPECT_EQ(rows[6], (Row{"2", "0", "2", "2", "compute", "matmul", "mm8", "400", "1", "2", "400",
                            "300", "0", "{}"}));
    // Tile 65 appears again here, and its sample number starts over at 0 for this tile entry.
    EXPECT_EQ(rows[7][0], "65");
    EXPECT_EQ(rows[7][3], "0");
    for (const Row& row : rows) {
        EXPECT_EQ(row.size(), 14u);
    }
}

TEST(SampleCsv, QuotesNamesThatHoldSeparatorsQuotesOrLineBreaks) {
    // Each name holds a comma, a quote, a newline or a carriage return; "plain" needs no quoting.
    const std::string awkward[] = {"a,b", "say \"hi\"", "two\nlines", "cr\r", "plain"};
    ipu_package::ProfileReport report{.clock_hz = 1, .tiles = {{.physical_tile = 0}}};
    for (const std::string& name : awkward) {
        ipu_package::CycleSample sample{};
        sample.step.operation = name;
        sample.step.kernel = name;
        sample.step.metadata = {{name, name}};
        report.tiles[0].samples.push_back(sample);
    }
    const std::vector<Row> rows = csv_of(report);
    // One row per sample shows that line breaks inside quoted fields did not split rows.
    ASSERT_EQ(rows.size(), std::size(awkward) + 1);
    for (std::size_t i = 0; i < std::size(awkward); ++i) {
        EXPECT_EQ(rows[i + 1][5], awkward[i]);
        EXPECT_EQ(rows[i + 1][6], awkward[i]);
        // The metadata cell is parsed as JSON and looked up by the awkward name itself.
        EXPECT_EQ(Json::parse(rows[i + 1][13])[awkward[i]], awkward[i]);
    }
}

// Texts are searched for awkward bytes 8 at a time: one at any place in a text of any
// length, inside a block, in the overlapping last one or in a short text's padding,
// is still quoted in the CSV and escaped in the JSON.
TEST(SampleCsv, QuotesAndEscapesAnAwkwardByteAtAnyPlace) {
    // Seven bytes, each at every position of texts 1 to 20 long: 7 × 210 = 1470 texts, reaching
    // past two 8-byte blocks.
    std::vector<std::string> texts;
    for (const char awkward : {',', '"', '\r', '\n', '\\', '\x01', '\x1f'}) {
        for (std::size_t size = 1; size <= 20; ++size) {
            for (std::size_t at = 0; at < size; ++at) {
                std::string text(size, ' ');
                text[at] = awkward;
                texts.push_back(text);
            }
        }
    }
    ipu_package::ProfileReport report{.clock_hz = 1, .tiles = {{.physical_tile = 0}}};
    for (const std::string& text : texts) {
        ipu_package::CycleSample sample{};
        sample.step.operation = text;
        sample.step.metadata = {{"name", text}};
        report.tiles[0].samples.push_back(sample);
    }
    const std::vector<Row> rows = csv_of(report);
    ASSERT_EQ(rows.size(), texts.size() + 1);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(rows[i + 1][5], texts[i]) << ::testing::PrintToString(texts[i]);
        // The expected cell is the JSON library's own text for the same one-entry object.
        EXPECT_EQ(rows[i + 1][13], json_text(Json::object({{"name", texts[i]}})))
            << ::testing::PrintToString(texts[i]);
    }
}

// The metadata's JSON as the JSON library writes the same object, whatever its texts.
TEST(SampleCsv, MetadataIsTheJsonOfItsEntries) {
    // The cases cover no entries, plain pairs, escapes and non-ASCII text, a repeated name, and
    // nine distinct names followed by a repeat.
    const std::vector<std::vector<MetadataEntry>> cases = {
        {},
        {{"block_row", "14"}, {"bytes", "40"}},
        {{"quote\"back\\slash", "control \x01\x1f\x7f \b\f\n\r\t"}, {"utf8", "\u00e9\u2026"}},
        {{"a", "1"}, {"b", "2"}, {"a", "3"}, {"a", "4"}},
        {{"n0", ""},
         {"n1", ""},
         {"n2", ""},
         {"n3", ""},
         {"n4", ""},
         {"n5", ""},
         {"n6", ""},
         {"n7", ""},
         {"n8", ""},
         {"n3", "again"}},
    };
    for (const auto& metadata : cases) {
        Json expected = Json::object();
        for (const auto& [name, value] : metadata) {
            // A name's first value stays a string, and a repeat turns it into an array: the fourth
            // case expects a as ["1","3","4"] and b as "2".
            auto& slot = expected[std::string(name)];
            if (slot.is_null()) {
                slot = value;
            } else {
                if (!slot.is_array()) {
                    slot = Json::array({slot});
                }
                slot.push_back(value);
            }
        }
        std::string json;
        // The metadata is appended to `json`, which starts empty, so it must equal the expected
        // text exactly.
        append_metadata_json(json, metadata);
        EXPECT_EQ(json, json_text(expected));
    }
}

}  // namespace
}  // namespace ipu_profile
