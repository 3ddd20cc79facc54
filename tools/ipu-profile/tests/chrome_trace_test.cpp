/*
 * Tests the Chrome trace-event JSON that write_chrome_trace produces for the shared small profile.
 * trace_of writes a report and parses the output back. events_with_phase picks events by their
 * "ph" value: "X" gives one complete event per sample, and "M" gives the process and thread
 * metadata. The tests check how cycles become times, the step carried as arguments, exact escaping
 * of names, refusal of a zero clock rate before any output, and how repeated metadata names merge.
 */
#include "ipu_profile/chrome_trace.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "ipu_profile/json_forms.hpp"
#include "small_profile.hpp"

namespace ipu_profile {
namespace {

Json trace_of(const ipu_package::ProfileReport& report) {
    std::ostringstream out;
    const auto written = write_chrome_trace(report, out);
    EXPECT_TRUE(written);
    return Json::parse(out.str());
}

std::vector<Json> events_with_phase(const Json& trace, std::string_view phase) {
    std::vector<Json> events;
    for (const Json& event : trace["traceEvents"]) {
        if (event["ph"] == phase) {
            events.push_back(event);
        }
    }
    return events;
}

TEST(ChromeTrace, HasOneCompleteEventPerSampleAndOneThreadPerTile) {
    const Json trace = trace_of(testing::small_report());
    EXPECT_EQ(trace["otherData"]["clock_hz"], 1'000'000'000u);
    EXPECT_EQ(events_with_phase(trace, "X").size(), 7u);

    std::map<std::string, std::vector<Json>> metadata;
    for (const Json& event : events_with_phase(trace, "M")) {
        EXPECT_EQ(event["pid"], 1);
        metadata[event["name"]].push_back(event);
    }
    ASSERT_EQ(metadata["process_name"].size(), 1u);
    EXPECT_EQ(metadata["process_name"][0]["args"]["name"], "IPU");
    ASSERT_EQ(metadata["thread_name"].size(), 3u);
    // The expected thread names fit row = tile / 64 and column = tile % 64, for example 1471 = 22
    // × 64 + 63.
    EXPECT_EQ(metadata["thread_name"][0]["tid"], 65);
    EXPECT_EQ(metadata["thread_name"][0]["args"]["name"], "tile 65 (row 1, column 1)");
    EXPECT_EQ(metadata["thread_name"][2]["args"]["name"], "tile 1471 (row 22, column 63)");
    // Each of the three tiles also gets one sort-index metadata event.
    EXPECT_EQ(metadata["thread_sort_index"].size(), 3u);
}

TEST(ChromeTrace, ConvertsCyclesAndCarriesTheStepAsArguments) {
    const std::vector<Json> samples = events_with_phase(trace_of(testing::small_report()), "X");
    const Json& matmul = samples[1];
    EXPECT_EQ(matmul["name"], "matmul");
    EXPECT_EQ(matmul["cat"], "compute");
    EXPECT_EQ(matmul["tid"], 65);
    // Trace-event times are in microseconds. At 1 GHz the start cycle 160 is 160 ns, which is 0.16
    // µs, and the 300 cycles last 0.3 µs.
    EXPECT_DOUBLE_EQ(matmul["ts"].get<double>(), 0.16);
    EXPECT_DOUBLE_EQ(matmul["dur"].get<double>(), 0.3);
    const Json& args = matmul["args"];
    EXPECT_EQ(args["operation"], "matmul");
    EXPECT_EQ(args["kernel"], "mm16");
    EXPECT_EQ(args["kind"], "compute");
    EXPECT_EQ(args["local_index"], 160);
    EXPECT_EQ(args["phase"], 1);
    EXPECT_EQ(args["epoch"], 2);
    EXPECT_EQ(args["start_cycle"], 160);
    EXPECT_EQ(args["end_cycle"], 460);
    EXPECT_EQ(args["cycles"], 300);
    EXPECT_EQ(args["metadata"], Json::parse(R"({"block": ["3", "4"]})"));

    // This sample ends at cycle 300, before it starts, so its duration is zero while end_cycle
    // keeps the recorded value.
    const Json& reversed = samples[5];
    EXPECT_EQ(reversed["args"]["end_cycle"], 300);
    EXPECT_EQ(reversed["dur"], 0.0);
}

TEST(ChromeTrace, KeepsHostileNamesExactAndNamesUnnamedStepsByKind) {
    ipu_package::ProfileReport report = testing::small_report();
    // The string holds quotes, braces, a newline, a closing script tag and a backslash, and must
    // still parse back unchanged. The cleared operation makes the event fall back to its kind's
    // name.
    const std::string hostile = "\"},{\"ph\":\"X\"\n</script>\\";
    report.tiles[0].samples[0].step.operation = hostile;
    report.tiles[0].samples[1].step.operation.clear();
    const std::vector<Json> samples = events_with_phase(trace_of(report), "X");
    EXPECT_EQ(samples.size(), 7u);
    EXPECT_EQ(samples[0]["name"], hostile);
    EXPECT_EQ(samples[1]["name"], "compute");
}

TEST(ChromeTrace, RefusesAProfileWithoutAClockRateBeforeWritingAnything) {
    ipu_package::ProfileReport report = testing::small_report();
    report.clock_hz = 0;
    std::ostringstream out;
    const auto written = write_chrome_trace(report, out);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), TraceError::UnknownClockRate);
    // The clock check comes first, so the stream stays empty rather than holding a partial trace.
    EXPECT_TRUE(out.str().empty());
}

TEST(MetadataJson, KeepsOrderAndEveryValueOfARepeatedName) {
    // Values of a repeated name gather into one array, in first-seen order, at the name's first
    // position. A name seen once stays a plain string, and no metadata gives an empty object.
    EXPECT_EQ(json_text(metadata_json(std::vector<ipu_package::ProfileMetadata>{})), "{}");
    EXPECT_EQ(json_text(metadata_json({{"b", "1"}, {"a", "2"}, {"b", "3"}, {"b", "4"}})),
              R"({"b":["1","3","4"],"a":"2"})");
}

}  // namespace
}  // namespace ipu_profile
