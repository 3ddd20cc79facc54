#include "ipu_profile/perfetto_trace.hpp"

#include <gtest/gtest.h>

#include <ipu_package/profile_writer.hpp>
#include <map>
#include <sstream>

#include "proto_fields.hpp"
#include "small_profile.hpp"
#include "support/profile_fixtures.hpp"

namespace ipu_profile {
namespace {

using testing::fields_numbered;
using testing::proto_fields;
using testing::ProtoField;

struct Track {
    std::string name;
    std::int64_t tid = -1;  // of a thread's track
    std::uint64_t parent = 0;
};

struct Slice {
    std::uint64_t track = 0;
    std::uint64_t begin_ns = 0;
    std::uint64_t end_ns = 0;
    std::string name;
    std::string category;
    // Each argument as text; the metadata as "name=value" entries joined by ",".
    std::map<std::string, std::string> arguments;
};

// A trace read back the way a viewer reads it: interned numbers resolved, each begin
// paired with the next end on its track.
struct ReadTrace {
    std::string process_name;
    bool first_packet_clears_state = false;
    std::map<std::uint64_t, Track> tracks;
    std::vector<Slice> slices;
    std::map<std::uint64_t, std::string> event_names;
};

std::string only_bytes(const std::vector<ProtoField>& fields, std::uint32_t number) {
    const auto numbered = fields_numbered(fields, number);
    return numbered.size() == 1 ? numbered[0].bytes : "";
}

std::uint64_t only_varint(const std::vector<ProtoField>& fields, std::uint32_t number) {
    const auto numbered = fields_numbered(fields, number);
    return numbered.size() == 1 ? numbered[0].varint : 0;
}

void read_interned(const std::vector<ProtoField>& fields, std::uint32_t table,
                   std::map<std::uint64_t, std::string>& into) {
    for (const ProtoField& entry : fields_numbered(fields, table)) {
        const auto entry_fields = proto_fields(entry.bytes);
        const std::uint64_t iid = only_varint(entry_fields, 1);
        EXPECT_FALSE(into.contains(iid)) << "interned twice: " << iid;
        into[iid] = only_bytes(entry_fields, 2);
    }
}

class TraceReader {
  public:
    ReadTrace read(const std::string& bytes) {
        bool first = true;
        for (const ProtoField& packet : proto_fields(bytes)) {
            EXPECT_EQ(packet.number, 1u);
            read_packet(proto_fields(packet.bytes), first);
            first = false;
        }
        EXPECT_TRUE(open_.empty()) << "slices left open";
        return std::move(trace_);
    }

  private:
    void read_packet(const std::vector<ProtoField>& packet, bool first) {
        EXPECT_EQ(only_varint(packet, 10), 1u) << "sequence";
        if (first) {
            trace_.first_packet_clears_state = only_varint(packet, 13) == 1;
        }
        for (const ProtoField& interned : fields_numbered(packet, 12)) {
            const auto tables = proto_fields(interned.bytes);
            read_interned(tables, 1, categories_);
            read_interned(tables, 2, trace_.event_names);
            read_interned(tables, 3, argument_names_);
        }
        if (const std::string descriptor = only_bytes(packet, 60); !descriptor.empty()) {
            read_track(proto_fields(descriptor));
        }
        if (const std::string event = only_bytes(packet, 11); !event.empty()) {
            read_event(proto_fields(event), only_varint(packet, 8));
        }
    }

    void read_track(const std::vector<ProtoField>& descriptor) {
        Track track{.name = only_bytes(descriptor, 2), .parent = only_varint(descriptor, 5)};
        if (const std::string process = only_bytes(descriptor, 3); !process.empty()) {
            trace_.process_name = only_bytes(proto_fields(process), 6);
        }
        if (const std::string thread = only_bytes(descriptor, 4); !thread.empty()) {
            const auto fields = proto_fields(thread);
            EXPECT_EQ(only_varint(fields, 1), 1u) << "pid";
            track.tid = static_cast<std::int64_t>(only_varint(fields, 2));
            track.name = only_bytes(fields, 5);
        }
        trace_.tracks[only_varint(descriptor, 1)] = track;
    }

    void read_event(const std::vector<ProtoField>& event, std::uint64_t timestamp) {
        const std::uint64_t track = only_varint(event, 11);
        EXPECT_TRUE(trace_.tracks.contains(track)) << "undescribed track " << track;
        if (only_varint(event, 9) == 2) {
            ASSERT_FALSE(open_[track].empty()) << "an end without a begin";
            Slice slice = std::move(open_[track].back());
            open_[track].pop_back();
            if (open_[track].empty()) {
                open_.erase(track);
            }
            EXPECT_GE(timestamp, slice.begin_ns);
            slice.end_ns = timestamp;
            trace_.slices.push_back(std::move(slice));
            return;
        }
        EXPECT_EQ(only_varint(event, 9), 1u) << "type";
        Slice slice{.track = track,
                    .begin_ns = timestamp,
                    .name = trace_.event_names.at(only_varint(event, 10)),
                    .category = categories_.at(only_varint(event, 3)),
                    .arguments = {}};
        for (const ProtoField& annotation : fields_numbered(event, 4)) {
            const auto fields = proto_fields(annotation.bytes);
            const std::string name = argument_names_.at(only_varint(fields, 1));
            std::string value = only_bytes(fields, 6);
            if (!fields_numbered(fields, 3).empty()) {
                value = std::to_string(only_varint(fields, 3));
            }
            for (const ProtoField& entry : fields_numbered(fields, 11)) {
                const auto entry_fields = proto_fields(entry.bytes);
                if (!value.empty()) {
                    value += ',';
                }
                value += only_bytes(entry_fields, 10);
                value += '=';
                value += only_bytes(entry_fields, 6);
            }
            slice.arguments[name] = value;
        }
        open_[track].push_back(std::move(slice));
    }

    ReadTrace trace_;
    std::map<std::uint64_t, std::string> categories_;
    std::map<std::uint64_t, std::string> argument_names_;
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
    EXPECT_TRUE(trace.finish().has_value());
    return out.str();
}

ReadTrace trace_of(const ipu_package::ProfileReport& report) {
    return TraceReader().read(trace_bytes(report));
}

const Slice& slice_named(const ReadTrace& trace, std::string_view name, std::uint64_t begin_ns) {
    for (const Slice& slice : trace.slices) {
        if (slice.name == name && slice.begin_ns == begin_ns) {
            return slice;
        }
    }
    static const Slice none;
    ADD_FAILURE() << "no slice " << name << " at " << begin_ns;
    return none;
}

TEST(PerfettoTrace, HasTheDeviceAThreadPerTileAndASlicePerSample) {
    const ReadTrace trace = trace_of(testing::small_report());
    EXPECT_TRUE(trace.first_packet_clears_state);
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
    EXPECT_EQ(matmul.end_ns, 460u);
    EXPECT_EQ(matmul.category, "compute");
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
    report.tiles[0].samples[1].step.operation = "";
    const ReadTrace trace = trace_of(report);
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
        if (track.tid < 0) {
            EXPECT_EQ(track.name, "lane 1");
            EXPECT_EQ(trace.tracks.at(track.parent).tid, 9);
        }
        for (std::size_t i = 1; i < slices.size(); ++i) {
            EXPECT_LE(slices[i - 1]->end_ns, slices[i]->begin_ns) << "overlap on a lane";
        }
    }
}

TEST(PerfettoTrace, IsSmallerThanTheProfile) {
    const auto report = ipu_package::fixtures::synthetic_report(24, 150, 3);
    const std::string profile = ipu_package::fixtures::encoded(report);
    EXPECT_LT(trace_bytes(report).size(), profile.size());
}

}  // namespace
}  // namespace ipu_profile
