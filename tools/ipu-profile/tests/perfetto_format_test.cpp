// The trace held to Perfetto's format: protoc decodes what `ipu-profile trace` writes
// against our description of the format (perfetto/perfetto_trace.proto), and the
// decoded trace keeps the rules by which Perfetto reads TrackEvents. The checks
// themselves are shown to catch each kind of fault.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ipu_package/profile_report.hpp>

#include "decoded_trace.hpp"
#include "ipu_profile/proto_wire.hpp"
#include "small_profile.hpp"
#include "support/profile_fixtures.hpp"
#include "tool_process.hpp"
#include "track_event_rules.hpp"

namespace ipu_profile {
namespace {

using ipu_package::ProfileReport;
using ipu_package::ProfileStepKind;
using testing::decode_trace;
using testing::track_event_rule_breaks;

// What `ipu-profile trace` writes for `report`.
std::string tool_trace(const ProfileReport& report) {
    // Runs the built tool on a report file written into a temporary directory, the way a user
    // would.
    testing::TempDir dir;
    ::ipu_package::fixtures::write_report_file(report, dir.file("profile"));
    const testing::ToolRun run = testing::run_tool({"trace", "profile", "-o", "trace"}, dir.path());
    // A nonzero exit is recorded along with the tool's error output, and the trace file is read
    // anyway.
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return testing::read_file(dir.file("trace"));
}

// Samples that overlap, run backwards, start before earlier ones and take no time, on
// tile entries that repeat a tile.
ProfileReport tangled_report() {
    ProfileReport report{.clock_hz = 700'000'000, .tiles = {}};
    // {10,20} and {20,30} lie inside {0,100}. {50,60} starts before the earlier {100,150}, {90,40}
    // runs backwards, and {70,70} takes no time.
    const std::pair<std::uint32_t, std::uint32_t> cycles[] = {
        {0, 100}, {10, 20}, {20, 30}, {100, 150}, {50, 60}, {90, 40}, {70, 70}};
    // entry % 2 gives physical tiles 0, 1, 0, so tile 0 appears twice. Each entry is shifted by
    // 200 cycles, so entry 2's {90,40} becomes {490,440}.
    for (std::uint32_t entry = 0; entry < 3; ++entry) {
        ipu_package::TileProfile& tile =
            report.tiles.emplace_back(ipu_package::TileProfile{.physical_tile = entry % 2});
        for (const auto& [start, end] : cycles) {
            tile.samples.push_back({.step = {.operation = "step", .kind = ProfileStepKind::Idle},
                                    .start_cycle = start + 200 * entry,
                                    .end_cycle = end + 200 * entry});
        }
    }
    return report;
}

// Texts that the text format has to escape, and an empty operation.
ProfileReport odd_texts_report() {
    ProfileReport report = testing::small_report();
    // The second sample of the first tile also loses its kernel and gains a metadata entry with
    // control characters in its name. The first sample of the second tile loses its operation.
    ipu_package::ProfileStep& step = report.tiles[0].samples[1].step;
    step.operation = "quote \" backslash \\ tab \t bell \x07 é";
    step.kernel = "";
    step.metadata.push_back({"\x01\x02", "naïve {"});
    report.tiles[1].samples[0].step.operation = "";
    return report;
}

TEST(PerfettoFormat, TracesDecodeAgainstPerfettosFormatAndKeepTheTrackEventRules) {
    struct Case {
        const char* what;
        ProfileReport report;
    };
    const Case cases[] = {
        {"small", testing::small_report()},
        {"tangled", tangled_report()},
        {"odd texts", odd_texts_report()},
        // More names than the writer keeps at hand, and traces longer than one flush.
        {"synthetic", ipu_package::fixtures::synthetic_report(24, 150, 3)},
    };
    for (const Case& c : cases) {
        const testing::DecodedTrace decoded = decode_trace(tool_trace(c.report));
        // Comparing with an empty vector prints every problem on failure, tagged with the case.
        EXPECT_EQ(decoded.problems, std::vector<std::string>{}) << c.what;
        EXPECT_EQ(track_event_rule_breaks(decoded.trace), std::vector<std::string>{}) << c.what;
        // At least two packets must decode, so an empty or single-packet decoding does not pass.
        EXPECT_GT(decoded.trace.messages_named("packet").size(), 1u) << c.what;
    }
}

// A trace of one packet made of `write`.
std::string one_packet(const std::function<void(ProtoWriter&)>& write) {
    ProtoWriter proto;
    // Field 1 of the top-level message decodes as "packet", as the expected paths below show.
    const std::size_t packet = proto.begin_message(1);
    proto.varint(10, 1);
    write(proto);
    proto.end_message(packet);
    return std::string(proto.written());
}

TEST(PerfettoFormat, AFieldUnderAnotherNumberOrWireTypeIsNamed) {
    struct Case {
        const char* what;
        std::string trace;
        std::string problem;  // the start of the line
    };
    const Case cases[] = {
        {"a number TrackEvent does not have", one_packet([](ProtoWriter& proto) {
             // Field 11 of the packet decodes as track_event, as the expected paths show.
             const std::size_t event = proto.begin_message(11);
             // TrackEvent has no field 99, so protoc prints it by number.
             proto.varint(99, 7);
             proto.end_message(event);
         }),
         "packet.track_event.99: 7"},
        {"a number written as bytes", one_packet([](ProtoWriter& proto) {
             const std::size_t event = proto.begin_message(11);
             // Field 10 of TrackEvent is written as bytes under a number whose schema type, per
             // this case, is numeric. protoc therefore prints it by number with its quoted
             // content.
             proto.bytes(10, "name");
             proto.end_message(event);
         }),
         "packet.track_event.10: \"name\""},
        {"a message written as a number",
         one_packet([](ProtoWriter& proto) { proto.varint(60, 1); }), "packet.60: 1"},
    };
    for (const Case& c : cases) {
        const testing::DecodedTrace decoded = decode_trace(c.trace);
        ASSERT_EQ(decoded.problems.size(), 1u) << c.what;
        // ends_with is used because decode_trace puts an explanatory prefix before the path.
        EXPECT_TRUE(decoded.problems[0].ends_with(c.problem))
            << c.what << ": " << decoded.problems[0];
    }
    // Bytes that protoc cannot decode at all give one problem, protoc's failure, instead of
    // unknown fields.
    const testing::DecodedTrace garbage = decode_trace("\x0a\xff\xff");
    ASSERT_EQ(garbage.problems.size(), 1u);
    EXPECT_TRUE(garbage.problems[0].starts_with("protoc cannot decode the trace"))
        << garbage.problems[0];
}

// A trace that keeps every rule, in the text format: a slice "op" on track 5.
constexpr std::string_view first_packet = R"(packet {
  trusted_packet_sequence_id: 1
  sequence_flags: 3
  interned_data {
    event_names {
      iid: 1
      name: "op"
    }
  }
  track_descriptor {
    uuid: 5
  }
}
)";
// Going by the case messages below, flags 2 mark a packet that needs the incremental state, and
// the first packet's flags 3 also clear it. name_iid 1 refers to "op", which is interned in the
// first packet.
constexpr std::string_view begin_packet = R"(packet {
  timestamp: 10
  trusted_packet_sequence_id: 1
  sequence_flags: 2
  track_event {
    type: TYPE_SLICE_BEGIN
    track_uuid: 5
    name_iid: 1
  }
}
)";
// The end packet carries no sequence flags because it neither interns nor refers to interned data.
// Its timestamp 20 follows the begin's 10, so the track moves forward.
constexpr std::string_view end_packet = R"(packet {
  timestamp: 20
  trusted_packet_sequence_id: 1
  track_event {
    type: TYPE_SLICE_END
    track_uuid: 5
  }
}
)";

std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
    std::string result(text);
    // Only the first match is replaced. "uuid: 5" first matches the track descriptor, not the
    // event's track_uuid, which is how the undescribed-track case arises.
    const std::size_t at = result.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // A missing pattern fails the test and leaves the text unchanged.
    return at == std::string::npos ? result : result.replace(at, from.size(), to);
}

std::vector<std::string> breaks_of(const std::string& text) {
    testing::DecodedMessage trace;
    std::vector<std::string> unknown;
    // The text is parsed directly, without protoc, so these handwritten traces must contain no
    // fields known only by number.
    testing::parse_text_format(text, trace, unknown);
    EXPECT_EQ(unknown, std::vector<std::string>{});
    return track_event_rule_breaks(trace);
}

TEST(PerfettoFormat, TheRuleCheckNamesEachBreak) {
    const std::string good =
        std::string(first_packet) + std::string(begin_packet) + std::string(end_packet);
    EXPECT_EQ(breaks_of(good), std::vector<std::string>{});
    // Redefines event-name iid 1 as "other", after first_packet has defined it as "op".
    const std::string redefined = R"(packet {
  trusted_packet_sequence_id: 1
  sequence_flags: 2
  interned_data {
    event_names {
      iid: 1
      name: "other"
    }
  }
}
)";
    struct Case {
        std::string trace;
        std::string reported;
    };
    const Case cases[] = {
        {replaced(good, "sequence_flags: 3", "sequence_flags: 2"),
         "packet 0: the first packet does not clear the incremental state"},
        {replaced(good, "  sequence_flags: 2\n", ""),
         "packet 1: interns or refers to interned data without needing the state"},
        {replaced(good, "name_iid: 1", "name_iid: 2"),
         "packet 1: event_names 2 used before it is defined"},
        {std::string(first_packet) + redefined,
         "packet 1: event_names 1 defined again as something else"},
        {replaced(good, "uuid: 5", "uuid: 6"), "packet 1: an event on undescribed track 5"},
        {std::string(first_packet) + std::string(begin_packet),
         "track 5 ends with 1 slice(s) open"},
        {std::string(first_packet) + std::string(end_packet),
         "packet 1: a slice ends on track 5 where none is open"},
        {std::string(first_packet) + std::string(begin_packet) +
             replaced(end_packet, "timestamp: 20", "timestamp: 5"),
         "packet 2: track 5 goes back from 10 to 5 ns"},
        {std::string(first_packet) + std::string(begin_packet) +
             replaced(end_packet, "trusted_packet_sequence_id: 1", "trusted_packet_sequence_id: 2"),
         "packet 2: on sequence 2, not 1"},
    };
    for (const Case& c : cases) {
        const auto breaks = breaks_of(c.trace);
        // A trace may break more than one rule, so each case only requires its expected report to
        // appear among those found.
        EXPECT_NE(std::ranges::find(breaks, c.reported), breaks.end())
            << c.reported << "\nfound:\n"
            << ::testing::PrintToString(breaks);
    }
}

}  // namespace
}  // namespace ipu_profile
