/*
 * Checks a decoded trace against the TrackEvent reading rules by walking its packets in order with
 * one RuleCheck. That object keeps the state the rules span: the expected sequence id, each
 * interned table's id-to-text entries, the described tracks, and each track's open slice count and
 * latest timestamp. Within a packet, interned definitions and track descriptors are taken in
 * before its event is checked, so a packet may define what it uses. Each break is recorded as one
 * line, prefixed with its packet index where it belongs to a packet, and the open-slice check runs
 * once after the last packet.
 */
#include "track_event_rules.hpp"

#include <map>
#include <set>

namespace ipu_profile::testing {
namespace {

// Bit values of sequence_flags tested below.
constexpr std::uint64_t incremental_state_cleared = 1;
constexpr std::uint64_t needs_incremental_state = 2;

// The interned tables of InternedData, with the text field of their entries.
struct InternedTable {
    const char* name;
    const char* text_field;
};
// Each table is read from InternedData by name, and its entries' text from the named field;
// correlation ids keep theirs in str.
constexpr InternedTable interned_tables[] = {
    {"event_categories", "name"},
    {"event_names", "name"},
    {"debug_annotation_names", "name"},
    {"correlation_id_str", "str"},
};

class RuleCheck {
  public:
    std::vector<std::string> check(const DecodedMessage& trace) {
        for (const DecodedMessage* packet : trace.messages_named("packet")) {
            check_packet(*packet);
            ++packet_index_;
        }
        // Only after every packet is it known which slices stay open; tracks are reported in
        // ascending uuid order.
        for (const auto& [track, open] : open_slices_) {
            if (open > 0) {
                report("track " + std::to_string(track) + " ends with " + std::to_string(open) +
                       " slice(s) open");
            }
        }
        // Moves the findings out, so a RuleCheck serves a single check.
        return std::move(breaks_);
    }

  private:
    void report(const std::string& what) { breaks_.push_back(what); }

    void report_in_packet(const std::string& what) {
        report("packet " + std::to_string(packet_index_) + ": " + what);
    }

    void check_packet(const DecodedMessage& packet) {
        check_sequence(packet);
        if (const DecodedMessage* interned = packet.message("interned_data")) {
            for (const InternedTable& table : interned_tables) {
                define_interned(*interned, table);
            }
        }
        if (const DecodedMessage* track = packet.message("track_descriptor")) {
            describe_track(*track);
        }
        if (const DecodedMessage* event = packet.message("track_event")) {
            check_event(*event, packet.number("timestamp"));
        }
    }

    void check_sequence(const DecodedMessage& packet) {
        const auto sequence = packet.number("trusted_packet_sequence_id");
        // A missing or zero id is reported. If the first packet lacks one, sequence_ stays 0 and
        // every later packet that has an id is reported as off sequence.
        if (!sequence || *sequence == 0) {
            report_in_packet("no sequence id");
        } else if (packet_index_ == 0) {
            sequence_ = *sequence;
        } else if (*sequence != sequence_) {
            report_in_packet("on sequence " + std::to_string(*sequence) + ", not " +
                             std::to_string(sequence_));
        }
        // A packet without flags counts as having none set.
        const std::uint64_t flags = packet.number("sequence_flags").value_or(0);
        if (packet_index_ == 0 && (flags & incremental_state_cleared) == 0) {
            report_in_packet("the first packet does not clear the incremental state");
        }
        if (uses_interned_data(packet) && (flags & needs_incremental_state) == 0) {
            report_in_packet("interns or refers to interned data without needing the state");
        }
    }

    static bool uses_interned_data(const DecodedMessage& packet) {
        if (packet.message("interned_data") != nullptr) {
            return true;
        }
        const DecodedMessage* event = packet.message("track_event");
        // Any debug annotation counts as a use of interned data, even one with no name_iid.
        return event != nullptr &&
               (event->number("name_iid") || !event->scalars_named("category_iids").empty() ||
                event->number("correlation_id_str_iid") ||
                !event->messages_named("debug_annotations").empty());
    }

    void define_interned(const DecodedMessage& interned, const InternedTable& table) {
        for (const DecodedMessage* entry : interned.messages_named(table.name)) {
            const auto iid = entry->number("iid");
            const std::string text = entry->text(table.text_field).value_or("");
            // An id of 0, or no id, is rejected before it reaches the table.
            if (!iid || *iid == 0) {
                report_in_packet(std::string(table.name) + " entry without an id");
                continue;
            }
            // The first definition stays; the same text again is accepted, and a different text is
            // reported.
            auto [at, added] = interned_[table.name].try_emplace(*iid, text);
            if (!added && at->second != text) {
                report_in_packet(std::string(table.name) + " " + std::to_string(*iid) +
                                 " defined again as something else");
            }
        }
    }

    void use_interned(const std::string& table, std::uint64_t iid) {
        // Looking up with [] adds an empty table for a name never defined, which changes no
        // result.
        if (!interned_[table].contains(iid)) {
            report_in_packet(table + " " + std::to_string(iid) + " used before it is defined");
        }
    }

    void describe_track(const DecodedMessage& track) {
        const auto uuid = track.number("uuid");
        if (!uuid) {
            report_in_packet("a track without a uuid");
            return;
        }
        // A parent must already be in tracks_, so it has to be described before any child that
        // names it.
        if (const auto parent = track.number("parent_uuid"); parent && !tracks_.contains(*parent)) {
            report_in_packet("track " + std::to_string(*uuid) + " under undescribed track " +
                             std::to_string(*parent));
        }
        // A duplicate is reported, but the track stays described.
        if (!tracks_.insert(*uuid).second) {
            report_in_packet("track " + std::to_string(*uuid) + " described twice");
        }
    }

    void check_annotations(const DecodedMessage& holder) {
        for (const DecodedMessage* annotation : holder.messages_named("debug_annotations")) {
            if (const auto name = annotation->number("name_iid")) {
                use_interned("debug_annotation_names", *name);
            }
        }
    }

    void check_event(const DecodedMessage& event, std::optional<std::uint64_t> timestamp) {
        if (const auto name = event.number("name_iid")) {
            use_interned("event_names", *name);
        }
        for (const std::string& category : event.scalars_named("category_iids")) {
            use_interned("event_categories", std::stoull(category));
        }
        if (const auto correlation = event.number("correlation_id_str_iid")) {
            use_interned("correlation_id_str", *correlation);
        }
        check_annotations(event);

        // An event with no track_uuid is taken as track 0, which counts as described only if a
        // descriptor had uuid 0.
        const std::uint64_t track = event.number("track_uuid").value_or(0);
        if (!tracks_.contains(track)) {
            report_in_packet("an event on undescribed track " + std::to_string(track));
        }
        if (!timestamp) {
            report_in_packet("an event without a timestamp");
        } else if (*timestamp < last_timestamp_[track]) {
            report_in_packet("track " + std::to_string(track) + " goes back from " +
                             std::to_string(last_timestamp_[track]) + " to " +
                             std::to_string(*timestamp) + " ns");
        } else {
            last_timestamp_[track] = *timestamp;
        }
        const std::string type = event.text("type").value_or("");
        // Slice counts change even on an undescribed track. Any other type, or no type (read as
        // empty), is reported.
        if (type == "TYPE_SLICE_BEGIN") {
            ++open_slices_[track];
        } else if (type == "TYPE_SLICE_END") {
            // An end with nothing open is reported, and the count stays at 0 rather than wrapping.
            if (open_slices_[track] == 0) {
                report_in_packet("a slice ends on track " + std::to_string(track) +
                                 " where none is open");
            } else {
                --open_slices_[track];
            }
        } else {
            report_in_packet("an event of type '" + type + "'");
        }
    }

    std::size_t packet_index_ = 0;
    std::uint64_t sequence_ = 0;
    std::map<std::string, std::map<std::uint64_t, std::string>> interned_;
    std::set<std::uint64_t> tracks_;
    std::map<std::uint64_t, std::size_t> open_slices_;
    std::map<std::uint64_t, std::uint64_t> last_timestamp_;
    std::vector<std::string> breaks_;
};

}  // namespace

// A fresh RuleCheck each call, so no state carries over from one trace to another.
std::vector<std::string> track_event_rule_breaks(const DecodedMessage& trace) {
    return RuleCheck().check(trace);
}

}  // namespace ipu_profile::testing
