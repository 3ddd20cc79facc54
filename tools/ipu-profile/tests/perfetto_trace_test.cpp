/*
 * Tests PerfettoTraceWriter end to end. trace_bytes writes a trace while ProfileView::open reads
 * an encoded report, decode_trace turns it into protoc's text tree, and TraceReader reads that
 * tree the way a viewer would. TraceReader resolves interned names, categories, argument names and
 * correlation ids, and it pairs each slice end with the latest open begin on its track. The tests
 * check the process and per-tile thread tracks, slice times in nanoseconds, the step's arguments,
 * lanes for overlapping samples, per-kind categories and correlation ids, and that the trace is
 * smaller than the profile.
 */
#include "ipu_profile/perfetto_trace.hpp"

#include <gtest/gtest.h>

#include <ipu_package/profile_writer.hpp>
#include <map>
#include <sstream>

#include "decoded_trace.hpp"
#include "ipu_profile/step_kinds.hpp"
#include "small_profile.hpp"
#include "support/profile_fixtures.hpp"

namespace ipu_profile {
namespace {

using testing::DecodedMessage;

struct Track {
    std::string name;
    // -1 marks a track without a thread, such as a lane.
    std::int64_t tid = -1;  // of a thread's track
    // The parent track's uuid, or 0 when the descriptor gives none.
    std::uint64_t parent = 0;
};

struct Slice {
    std::uint64_t track = 0;
    std::uint64_t begin_ns = 0;
    std::uint64_t end_ns = 0;
    std::string name;
    std::string category;
    std::string correlation;
    // Each argument as text; the metadata as "name=value" entries joined by ",".
    std::map<std::string, std::string> arguments;
};

// A trace read back the way a viewer reads it, from protoc's decoding: interned
// numbers resolved, each begin paired with the next end on its track. How the trace
// keeps the format's rules is the business of perfetto_format_test.cpp.
struct ReadTrace {
    std::string process_name;
    std::uint64_t first_packet_flags = 0;
    // Keyed by track uuid.
    std::map<std::uint64_t, Track> tracks;
    std::vector<Slice> slices;
    std::map<std::uint64_t, std::string> event_names;
};

void read_interned(const DecodedMessage& interned, std::string_view table,
                   std::string_view text_field, std::map<std::uint64_t, std::string>& into) {
    for (const DecodedMessage* entry : interned.messages_named(table)) {
        // A missing iid files the entry under 0, and missing text is stored as "", so gaps show up
        // as wrong names instead of stopping the test.
        into[entry->number("iid").value_or(0)] = entry->text(text_field).value_or("");
    }
}

class TraceReader {
  public:
    ReadTrace read(const DecodedMessage& trace) {
        const auto packets = trace.messages_named("packet");
        if (!packets.empty()) {
            trace_.first_packet_flags = packets.front()->number("sequence_flags").value_or(0);
        }
        for (const DecodedMessage* packet : packets) {
            read_packet(*packet);
        }
        // read_event erases a track once its stack of open slices empties, so this map is empty
        // exactly when every begin has met an end.
        EXPECT_TRUE(open_.empty()) << "slices left open";
        return std::move(trace_);
    }

  private:
    void read_packet(const DecodedMessage& packet) {
        // Interned data is read before the event in the same packet, so a name defined and used in
        // one packet resolves.
        if (const DecodedMessage* interned = packet.message("interned_data")) {
            read_interned(*interned, "event_categories", "name", categories_);
            read_interned(*interned, "event_names", "name", trace_.event_names);
            read_interned(*interned, "debug_annotation_names", "name", argument_names_);
            read_interned(*interned, "correlation_id_str", "str", correlations_);
        }
        if (const DecodedMessage* descriptor = packet.message("track_descriptor")) {
            read_track(*descriptor);
        }
        if (const DecodedMessage* event = packet.message("track_event")) {
            read_event(*event, packet.number("timestamp").value_or(0));
        }
    }

    void read_track(const DecodedMessage& descriptor) {
        Track track{.name = descriptor.text("name").value_or(""),
                    .parent = descriptor.number("parent_uuid").value_or(0)};
        if (const DecodedMessage* process = descriptor.message("process")) {
            trace_.process_name = process->text("process_name").value_or("");
        }
        if (const DecodedMessage* thread = descriptor.message("thread")) {
            EXPECT_EQ(thread->number("pid"), 1u);
            // tid is read as signed text, so a missing tid becomes -1, the same mark a non-thread
            // track has.
            track.tid = std::stoll(thread->text("tid").value_or("-1"));
            track.name = thread->text("thread_name").value_or("");
        }
        // A later descriptor with the same uuid replaces the earlier one.
        trace_.tracks[descriptor.number("uuid").value_or(0)] = track;
    }

    void read_event(const DecodedMessage& event, std::uint64_t timestamp) {
        const std::uint64_t track = event.number("track_uuid").value_or(0);
        if (event.text("type") == "TYPE_SLICE_END") {
            // ASSERT inside a void function returns from read_event, so the unmatched end is
            // dropped.
            ASSERT_FALSE(open_[track].empty()) << "an end without a begin";
            // The latest begin on the track closes first, so nested slices pair from the inside
            // out.
            Slice slice = std::move(open_[track].back());
            open_[track].pop_back();
            if (open_[track].empty()) {
                open_.erase(track);
            }
            slice.end_ns = timestamp;
            trace_.slices.push_back(std::move(slice));
            return;
        }
        // Map operator[] inserts an empty entry for an unknown iid. An unresolved name therefore
        // adds to event_names and shows up in the count of names.
        Slice slice{
            .track = track,
            .begin_ns = timestamp,
            .name = trace_.event_names[event.number("name_iid").value_or(0)],
            .category = categories_[event.number("category_iids").value_or(0)],
            .correlation = correlations_[event.number("correlation_id_str_iid").value_or(0)],
            .arguments = {}};
        for (const DecodedMessage* annotation : event.messages_named("debug_annotations")) {
            // An unsigned value is preferred over a string value, and neither one gives "".
            std::string value = annotation->text("uint_value")
                                    .value_or(annotation->text("string_value").value_or(""));
            // Dictionary entries are joined as name=value with commas, so metadata {"block": ["3",
            // "4"]} reads as "block=3,block=4".
            for (const DecodedMessage* entry : annotation->messages_named("dict_entries")) {
                if (!value.empty()) {
                    value += ',';
                }
                value += entry->text("name").value_or("") + "=" +
                         entry->text("string_value").value_or("");
            }
            slice.arguments[argument_names_[annotation->number("name_iid").value_or(0)]] = value;
        }
        open_[track].push_back(std::move(slice));
    }

    ReadTrace trace_;
    std::map<std::uint64_t, std::string> categories_;
    std::map<std::uint64_t, std::string> argument_names_;
    std::map<std::uint64_t, std::string> correlations_;
    std::map<std::uint64_t, std::vector<Slice>> open_;
};

// The trace of `report`, written while its encoded profile is checked, as the tool does.
std::string trace_bytes(const ipu_package::ProfileReport& report) {
    const auto encoded = ipu_package::encode_profile(report, 1);
    std::ostringstream out;
    PerfettoTraceWriter trace(out);
    const auto view = ipu_package::ProfileView::open(
        ipu_package::InputStream::from_bytes(encoded.value_or("")), trace);
    EXPECT_TRUE(view.has_value());
    // finish runs after the view has read the whole profile, and its result is checked.
    EXPECT_TRUE(trace.finish().has_value());
    return out.str();
}

ReadTrace trace_of(const ipu_package::ProfileReport& report) {
    const testing::DecodedTrace decoded = testing::decode_trace(trace_bytes(report));
    EXPECT_EQ(decoded.problems, std::vector<std::string>{});
    return TraceReader().read(decoded.trace);
}

const Slice& slice_named(const ReadTrace& trace, std::string_view name, std::uint64_t begin_ns) {
    for (const Slice& slice : trace.slices) {
        if (slice.name == name && slice.begin_ns == begin_ns) {
            return slice;
        }
    }
    // A static empty slice keeps the returned reference valid when the lookup fails; the failure
    // itself is recorded.
    static const Slice none;
    ADD_FAILURE() << "no slice " << name << " at " << begin_ns;
    return none;
}

TEST(PerfettoTrace, HasTheDeviceAThreadPerTileAndASlicePerSample) {
    const ReadTrace trace = trace_of(testing::small_report());
    EXPECT_EQ(trace.first_packet_flags, 3u) << "clears the incremental state and needs it";
    EXPECT_EQ(trace.process_name, "IPU");
    std::map<std::int64_t, std::string> threads;
    for (const auto& [uuid, track] : trace.tracks) {
        if (track.tid >= 0) {
            threads[track.tid] = track.name;
        }
    }
    EXPECT_EQ(threads, (std::map<std::int64_t, std::string>{
                           {2, "tile 2 (row 0, column 2)"},
                           {65, "tile 65 (row 1, column 1)"},
                           {1471, "tile 1471 (row 22, column 63)"},
                       }));
    EXPECT_EQ(trace.slices.size(), 7u);
    // Each name once, however many samples share it.
    EXPECT_EQ(trace.event_names.size(), 4u);
}

TEST(PerfettoTrace, ASliceSpansItsSampleAndCarriesItsStep) {
    const ReadTrace trace = trace_of(testing::small_report());
    // The clock runs at 1 GHz: a cycle is a nanosecond.
    const Slice& matmul = slice_named(trace, "matmul", 160);
    // At 1 GHz nanoseconds equal cycles, so the slice spans 160 to 460.
    EXPECT_EQ(matmul.end_ns, 460u);
    EXPECT_EQ(matmul.category, "compute");
    EXPECT_EQ(matmul.correlation, "compute cycles");
    EXPECT_EQ(trace.tracks.at(matmul.track).tid, 65);
    EXPECT_EQ(matmul.arguments, (std::map<std::string, std::string>{
                                    {"kernel", "mm16"},
                                    {"local_index", "160"},
                                    {"phase", "1"},
                                    {"epoch", "2"},
                                    {"start_cycle", "160"},
                                    {"end_cycle", "460"},
                                    {"metadata", "block=3,block=4"},
                                }));
    // A sample that ends before it starts covers nothing, and keeps its cycle counts.
    const Slice& reversed = slice_named(trace, "matmul", 400);
    // The sample starts at cycle 400 and ends at 300, so the slice both begins and ends at 400 ns
    // while end_cycle keeps 300.
    EXPECT_EQ(reversed.end_ns, 400u);
    EXPECT_EQ(reversed.arguments.at("end_cycle"), "300");
}

TEST(PerfettoTrace, OverlappingSamplesGoToLanesBeneathTheirTile) {
    ipu_package::ProfileReport report{.clock_hz = 500'000'000,
                                      .tiles = {{.physical_tile = 9, .samples = {}}}};
    for (const auto& [start, end] : {std::pair{0u, 100u}, {10u, 20u}, {20u, 30u}, {100u, 150u}}) {
        report.tiles[0].samples.push_back(
            {.step = {.operation = "step"}, .start_cycle = start, .end_cycle = end});
    }
    // No kind is set, and the test expects the unnamed step to take the name "exchange".
    report.tiles[0].samples[1].step.operation = "";
    const ReadTrace trace = trace_of(report);
    // The sample from 0 to 100 holds the thread track. The samples from 10 to 20 and from 20 to 30
    // overlap it and share one lane, where the second starts as the first ends. The sample from
    // 100 to 150 starts as 0–100 ends and fits on the thread track, so there are two tracks in
    // all.
    ASSERT_EQ(trace.slices.size(), 4u);
    // An empty operation names the slice after its kind; two cycles are four nanoseconds.
    EXPECT_EQ(slice_named(trace, "exchange", 20).end_ns, 40u);

    std::map<std::uint64_t, std::vector<const Slice*>> by_track;
    for (const Slice& slice : trace.slices) {
        by_track[slice.track].push_back(&slice);
    }
    ASSERT_EQ(by_track.size(), 2u);
    for (const auto& [uuid, slices] : by_track) {
        const Track& track = trace.tracks.at(uuid);
        // A track without a tid is the lane, and its parent must be tile 9's thread track.
        if (track.tid < 0) {
            EXPECT_EQ(track.name, "lane 1");
            EXPECT_EQ(trace.tracks.at(track.parent).tid, 9);
        }
        for (std::size_t i = 1; i < slices.size(); ++i) {
            // Slices on each track are compared pairwise in the order they were read, which is the
            // order their ends appear.
            EXPECT_LE(slices[i - 1]->end_ns, slices[i]->begin_ns) << "overlap on a lane";
        }
    }
}

TEST(PerfettoTrace, SlicesKeepTheirOperationAndTakeTheirKindsColour) {
    // One operation in all four kinds: four names alike, four correlation ids apart
    // (the Perfetto UI colours a slice by its correlation id).
    ipu_package::ProfileReport report{.clock_hz = 1'000'000'000,
                                      .tiles = {{.physical_tile = 3, .samples = {}}}};
    for (const ProfileStepKind kind : all_step_kinds) {
        // Each sample starts where the previous one ended: 0–10, 10–20, 20–30, 30–40.
        const auto start = static_cast<std::uint32_t>(10 * report.tiles[0].samples.size());
        report.tiles[0].samples.push_back({.step = {.operation = "attention", .kind = kind},
                                           .start_cycle = start,
                                           .end_cycle = start + 10});
    }
    const ReadTrace trace = trace_of(report);
    std::map<std::string, std::string> correlation_by_kind;
    for (const Slice& slice : trace.slices) {
        EXPECT_EQ(slice.name, "attention");
        correlation_by_kind[slice.category] = slice.correlation;
    }
    EXPECT_EQ(correlation_by_kind, (std::map<std::string, std::string>{
                                       {"exchange", "exchange cycles"},
                                       {"compute", "compute cycles"},
                                       {"synchronization", "synchronization cycles"},
                                       {"idle", "idle cycles"},
                                   }));
}

TEST(PerfettoTrace, IsSmallerThanTheProfile) {
    const auto report = ipu_package::fixtures::synthetic_report(24, 150, 3);
    const std::string profile = ipu_package::fixtures::encoded(report);
    // The synthetic report's trace must take fewer bytes than its encoded profile.
    EXPECT_LT(trace_bytes(report).size(), profile.size());
}

}  // namespace
}  // namespace ipu_profile
