#include "ipu_profile/perfetto_trace.hpp"

#include <cstdint>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "ipu_profile/proto_wire.hpp"
#include "ipu_profile/recent_keys.hpp"
#include "ipu_profile/sample_timing.hpp"
#include "ipu_profile/step_kinds.hpp"
#include "ipu_profile/tile_position.hpp"

namespace ipu_profile {
namespace {

// The field numbers of Perfetto's trace format that this trace uses, by message. The
// tests decode the trace against Perfetto's definitions of the same fields
// (tests/perfetto/perfetto_trace.proto).
namespace trace {
constexpr std::uint32_t packet = 1;
}
namespace packet {
constexpr std::uint32_t timestamp = 8;
constexpr std::uint32_t trusted_packet_sequence_id = 10;
constexpr std::uint32_t track_event = 11;
constexpr std::uint32_t interned_data = 12;
constexpr std::uint32_t sequence_flags = 13;
constexpr std::uint32_t track_descriptor = 60;
// Values of sequence_flags.
constexpr std::uint64_t incremental_state_cleared = 1;
constexpr std::uint64_t needs_incremental_state = 2;
}  // namespace packet
namespace track_descriptor {
constexpr std::uint32_t uuid = 1;
constexpr std::uint32_t name = 2;
constexpr std::uint32_t process = 3;
constexpr std::uint32_t thread = 4;
constexpr std::uint32_t parent_uuid = 5;
}  // namespace track_descriptor
namespace process_descriptor {
constexpr std::uint32_t pid = 1;
constexpr std::uint32_t process_name = 6;
}  // namespace process_descriptor
namespace thread_descriptor {
constexpr std::uint32_t pid = 1;
constexpr std::uint32_t tid = 2;
constexpr std::uint32_t thread_name = 5;
}  // namespace thread_descriptor
namespace track_event {
constexpr std::uint32_t category_iids = 3;
constexpr std::uint32_t debug_annotations = 4;
constexpr std::uint32_t type = 9;
constexpr std::uint32_t name_iid = 10;
constexpr std::uint32_t track_uuid = 11;
constexpr std::uint32_t correlation_id_str_iid = 54;
// Values of type.
constexpr std::uint64_t slice_begin = 1;
constexpr std::uint64_t slice_end = 2;
}  // namespace track_event
namespace interned_data {
constexpr std::uint32_t event_categories = 1;
constexpr std::uint32_t event_names = 2;
constexpr std::uint32_t debug_annotation_names = 3;
constexpr std::uint32_t correlation_id_str = 43;
}  // namespace interned_data
// EventCategory, EventName, DebugAnnotationName and InternedString alike (the last
// calls its text `str`).
namespace interned_string {
constexpr std::uint32_t iid = 1;
constexpr std::uint32_t name = 2;
}  // namespace interned_string
namespace debug_annotation {
constexpr std::uint32_t name_iid = 1;
constexpr std::uint32_t uint_value = 3;
constexpr std::uint32_t string_value = 6;
constexpr std::uint32_t name = 10;
constexpr std::uint32_t dict_entries = 11;
}  // namespace debug_annotation

constexpr std::uint64_t sequence_id = 1;
constexpr std::uint64_t device_pid = 1;
constexpr std::uint64_t device_track_uuid = 1;

// The arguments of every slice, interned by these numbers in this order.
enum Argument : std::uint64_t {
    kernel = 1,
    local_index,
    phase,
    epoch,
    start_cycle,
    end_cycle,
    metadata,
};
constexpr std::string_view argument_names[] = {"kernel",      "local_index", "phase",   "epoch",
                                               "start_cycle", "end_cycle",   "metadata"};

// A kind's category number, which is also the number of its correlation id.
std::uint64_t category_iid(ProfileStepKind kind) {
    return step_kind_index(kind) + 1;
}

// How a person tells the kinds apart at a glance. The Perfetto UI colours a slice by
// its correlation id when it has one, and by its name otherwise, hashing the text into
// a hue (its digits dropped). Named by operation alone, an idle gap and a compute step
// of one operation would share a colour. So each slice keeps the operation as its name,
// and carries its kind's correlation id: one colour per kind, whatever the operation.
// The ids name what the slices of a kind share, "compute cycles" and the like; the
// UI's hash turns these four into hues at least 50 degrees apart (the kinds' own names
// would give two reds).
std::string correlation_id(ProfileStepKind kind) {
    return std::string(step_kind_name(kind)) + " cycles";
}

// A protobuf int32, which the wire carries sign-extended to 64 bits.
std::uint64_t as_int32(std::uint32_t value) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
}

std::string thread_name(std::uint32_t physical_tile) {
    const TilePosition position = tile_position(physical_tile);
    std::string name = "tile ";
    name += std::to_string(physical_tile);
    name += " (row ";
    name += std::to_string(position.row);
    name += ", column ";
    name += std::to_string(position.column);
    name += ')';
    return name;
}

// The tracks of one tile: lane 0 is the tile's thread, further lanes lie beneath it
// for samples that overlap earlier ones.
struct TileTracks {
    struct LaneEnd {
        std::uint64_t end_cycle;
        std::size_t lane;
        bool operator>(const LaneEnd& other) const { return end_cycle > other.end_cycle; }
    };

    std::vector<std::uint64_t> lane_uuids;
    // The lanes by the cycle where their last slice ends, earliest first.
    std::priority_queue<LaneEnd, std::vector<LaneEnd>, std::greater<>> lane_ends;
};

}  // namespace

// The packets of the trace, buffered, on their way to the output.
class PerfettoTraceWriter::Packets {
  public:
    Packets(std::uint64_t clock_hz, std::ostream& out)
        : nanoseconds_per_cycle_(1e9 / static_cast<double>(clock_hz)), out_(out) {
        start();
    }

    // Describes the tile's thread when the tile is new.
    void tile(std::uint32_t physical_tile) {
        end_sample();
        tracks_ = &tiles_[physical_tile];
        if (tracks_->lane_uuids.empty()) {
            add_lane(physical_tile, *tracks_);
        }
        tile_ = physical_tile;
    }

    // Begins the sample's slice; its packet stays open for the metadata.
    void sample(const ipu_package::CheckedSample& sample) {
        end_sample();
        const std::uint64_t end_cycle =
            std::uint64_t{sample.start_cycle} + sample_cycles(sample.start_cycle, sample.end_cycle);
        open_.track = lane_for(sample.start_cycle, end_cycle);
        open_.end_ns = nanoseconds(end_cycle);
        const std::string_view name =
            sample.operation.empty() ? step_kind_name(sample.kind) : sample.operation;

        open_.packet = proto_.begin_message(trace::packet);
        proto_.varint(packet::timestamp, nanoseconds(sample.start_cycle));
        proto_.varint(packet::trusted_packet_sequence_id, sequence_id);
        proto_.varint(packet::sequence_flags, packet::needs_incremental_state);
        const std::uint64_t name_iid = event_name_iid(name);
        open_.event = proto_.begin_message(packet::track_event);
        proto_.varint(track_event::type, track_event::slice_begin);
        proto_.varint(track_event::track_uuid, open_.track);
        proto_.varint(track_event::name_iid, name_iid);
        proto_.varint(track_event::category_iids, category_iid(sample.kind));
        proto_.varint(track_event::correlation_id_str_iid, category_iid(sample.kind));
        string_argument(Argument::kernel, sample.kernel);
        number_argument(Argument::local_index, sample.local_index);
        number_argument(Argument::phase, sample.phase);
        number_argument(Argument::epoch, sample.epoch);
        number_argument(Argument::start_cycle, sample.start_cycle);
        number_argument(Argument::end_cycle, sample.end_cycle);
    }

    // Adds an entry to the open sample's metadata, one dictionary in the profile's order.
    void metadata_entry(std::string_view name, std::string_view value) {
        if (open_.metadata == 0) {
            open_.metadata = proto_.begin_message(track_event::debug_annotations);
            proto_.varint(debug_annotation::name_iid, Argument::metadata);
        }
        const std::size_t entry = proto_.begin_message(debug_annotation::dict_entries);
        proto_.bytes(debug_annotation::name, name);
        proto_.bytes(debug_annotation::string_value, value);
        proto_.end_message(entry);
    }

    void finish() {
        end_sample();
        flush();
    }

  private:
    static constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

    // The sample whose packet is open, with the marks of its messages.
    struct OpenSample {
        std::size_t packet = 0;  // 0 when no sample is open
        std::size_t event = 0;
        std::size_t metadata = 0;  // 0 while it has no metadata
        std::uint64_t track = 0;
        std::uint64_t end_ns = 0;
    };

    void start() {
        const std::size_t mark = proto_.begin_message(trace::packet);
        proto_.varint(packet::trusted_packet_sequence_id, sequence_id);
        proto_.varint(packet::sequence_flags,
                      packet::incremental_state_cleared | packet::needs_incremental_state);
        const std::size_t interned = proto_.begin_message(packet::interned_data);
        for (const ProfileStepKind kind : all_step_kinds) {
            intern(interned_data::event_categories, category_iid(kind), step_kind_name(kind));
            intern(interned_data::correlation_id_str, category_iid(kind), correlation_id(kind));
        }
        for (std::size_t i = 0; i < std::size(argument_names); ++i) {
            intern(interned_data::debug_annotation_names, i + 1, argument_names[i]);
        }
        proto_.end_message(interned);
        const std::size_t track = proto_.begin_message(packet::track_descriptor);
        proto_.varint(track_descriptor::uuid, device_track_uuid);
        const std::size_t process = proto_.begin_message(track_descriptor::process);
        proto_.varint(process_descriptor::pid, device_pid);
        proto_.bytes(process_descriptor::process_name, "IPU");
        proto_.end_message(process);
        proto_.end_message(track);
        proto_.end_message(mark);
    }

    // Closes the open sample's packet and ends its slice.
    void end_sample() {
        if (open_.packet == 0) {
            return;
        }
        if (open_.metadata != 0) {
            proto_.end_message(open_.metadata);
        }
        proto_.end_message(open_.event);
        proto_.end_message(open_.packet);
        const std::size_t mark = proto_.begin_message(trace::packet);
        proto_.varint(packet::timestamp, open_.end_ns);
        proto_.varint(packet::trusted_packet_sequence_id, sequence_id);
        const std::size_t event = proto_.begin_message(packet::track_event);
        proto_.varint(track_event::type, track_event::slice_end);
        proto_.varint(track_event::track_uuid, open_.track);
        proto_.end_message(event);
        proto_.end_message(mark);
        open_ = {};
        if (proto_.written().size() >= kFlushBytes) {
            flush();
        }
    }

    void flush() {
        const std::string_view written = proto_.written();
        out_.write(written.data(), static_cast<std::streamsize>(written.size()));
        proto_.clear();
    }

    // Rounded down to the nanosecond through a factor worked out once: a division per
    // timestamp costs more than the rest of the conversion. Cycles here are below 2^33
    // (a start plus a length, each 32-bit), well within a double's exact integers.
    std::uint64_t nanoseconds(std::uint64_t cycles) const {
        return static_cast<std::uint64_t>(static_cast<double>(cycles) * nanoseconds_per_cycle_);
    }

    void intern(std::uint32_t table, std::uint64_t iid, std::string_view name) {
        const std::size_t entry = proto_.begin_message(table);
        proto_.varint(interned_string::iid, iid);
        proto_.bytes(interned_string::name, name);
        proto_.end_message(entry);
    }

    // The number of an event name, interned in the current packet when it is new.
    std::uint64_t event_name_iid(std::string_view name) {
        if (const auto recent = recent_names_.find(name)) {
            return *recent;
        }
        const auto [entry, added] = event_names_.try_emplace(name, event_names_.size() + 1);
        if (added) {
            const std::size_t interned = proto_.begin_message(packet::interned_data);
            intern(interned_data::event_names, entry->second, name);
            proto_.end_message(interned);
        }
        recent_names_.remember(name, entry->second);
        return entry->second;
    }

    void string_argument(Argument argument, std::string_view value) {
        const std::size_t mark = proto_.begin_message(track_event::debug_annotations);
        proto_.varint(debug_annotation::name_iid, argument);
        proto_.bytes(debug_annotation::string_value, value);
        proto_.end_message(mark);
    }

    void number_argument(Argument argument, std::uint64_t value) {
        const std::size_t mark = proto_.begin_message(track_event::debug_annotations);
        proto_.varint(debug_annotation::name_iid, argument);
        proto_.varint(debug_annotation::uint_value, value);
        proto_.end_message(mark);
    }

    // The track of a lane of the current tile whose slices all end by `start_cycle`:
    // the one that has been free longest, or a new one. The lane then ends at `end_cycle`.
    std::uint64_t lane_for(std::uint64_t start_cycle, std::uint64_t end_cycle) {
        TileTracks& tracks = *tracks_;
        std::size_t lane = 0;
        if (tracks.lane_ends.size() < tracks.lane_uuids.size()) {
            lane = tracks.lane_ends.size();  // a lane that has had no slice yet
        } else if (tracks.lane_ends.top().end_cycle <= start_cycle) {
            lane = tracks.lane_ends.top().lane;
            tracks.lane_ends.pop();
        } else {
            lane = add_lane(tile_, tracks);
        }
        tracks.lane_ends.push({end_cycle, lane});
        return tracks.lane_uuids[lane];
    }

    // Describes a new lane of the tile: its thread first, then tracks beneath it.
    std::size_t add_lane(std::uint32_t physical_tile, TileTracks& tracks) {
        const std::size_t lane = tracks.lane_uuids.size();
        tracks.lane_uuids.push_back(next_uuid_++);
        const std::size_t mark = proto_.begin_message(trace::packet);
        proto_.varint(packet::trusted_packet_sequence_id, sequence_id);
        const std::size_t track = proto_.begin_message(packet::track_descriptor);
        proto_.varint(track_descriptor::uuid, tracks.lane_uuids[lane]);
        if (lane == 0) {
            const std::size_t thread = proto_.begin_message(track_descriptor::thread);
            proto_.varint(thread_descriptor::pid, device_pid);
            proto_.varint(thread_descriptor::tid, as_int32(physical_tile));
            proto_.bytes(thread_descriptor::thread_name, thread_name(physical_tile));
            proto_.end_message(thread);
        } else {
            proto_.varint(track_descriptor::parent_uuid, tracks.lane_uuids[0]);
            proto_.bytes(track_descriptor::name, "lane " + std::to_string(lane));
        }
        proto_.end_message(track);
        proto_.end_message(mark);
        return lane;
    }

    double nanoseconds_per_cycle_;
    std::ostream& out_;
    ProtoWriter proto_;
    OpenSample open_;
    std::uint32_t tile_ = 0;  // the current tile entry's, with its tracks
    TileTracks* tracks_ = nullptr;
    std::uint64_t next_uuid_ = device_track_uuid + 1;
    std::unordered_map<std::uint32_t, TileTracks> tiles_;
    std::unordered_map<std::string_view, std::uint64_t> event_names_;
    RecentKeys<std::string_view, std::uint64_t> recent_names_;
};

std::string_view describe(TraceError error) {
    switch (error) {
        case TraceError::UnknownClockRate:
            return "the profile's clock rate is 0 Hz, so its cycles cannot be converted to "
                   "nanoseconds";
    }
    return "unknown trace error";
}

PerfettoTraceWriter::PerfettoTraceWriter(std::ostream& out) : out_(out) {}
PerfettoTraceWriter::~PerfettoTraceWriter() = default;

void PerfettoTraceWriter::profile(std::uint64_t clock_hz) {
    if (clock_hz != 0) {
        packets_ = std::make_unique<Packets>(clock_hz, out_);
    }
}

void PerfettoTraceWriter::tile(std::uint32_t physical_tile, std::size_t) {
    if (packets_) {
        packets_->tile(physical_tile);
    }
}

void PerfettoTraceWriter::sample(const ipu_package::CheckedSample& sample) {
    if (packets_) {
        packets_->sample(sample);
    }
}

void PerfettoTraceWriter::metadata_entry(std::string_view name, std::string_view value) {
    if (packets_) {
        packets_->metadata_entry(name, value);
    }
}

std::expected<void, TraceError> PerfettoTraceWriter::finish() {
    if (!packets_) {
        return std::unexpected(TraceError::UnknownClockRate);
    }
    packets_->finish();
    return {};
}

}  // namespace ipu_profile
