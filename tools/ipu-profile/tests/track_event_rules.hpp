#pragma once

#include <string>
#include <vector>

#include "decoded_trace.hpp"

namespace ipu_profile::testing {

// Where `trace` (a decoded Trace) breaks the rules by which Perfetto reads a
// TrackEvent trace, one line each, in the order met; empty when it keeps them all:
//   - every packet is on one sequence (one trusted_packet_sequence_id), the first
//     clears the sequence's incremental state (SEQ_INCREMENTAL_STATE_CLEARED), and
//     every packet that interns data or refers to interned data says it needs that
//     state (SEQ_NEEDS_INCREMENTAL_STATE);
//   - every interned id (event names and categories, debug annotation names,
//     correlation ids) is defined, in that packet or an earlier one, before it is
//     used, and never defined again as something else;
//   - every track is described before an event or another track refers to it, and
//     described once;
//   - each track's slices pair up: an end closes the latest open begin on its track,
//     and none is left open;
//   - every event has a timestamp, and a track's timestamps never go back. They are
//     on the default clock, in nanoseconds: the format as we describe it has no field
//     that names another clock, so a trace that did would not decode cleanly.
std::vector<std::string> track_event_rule_breaks(const DecodedMessage& trace);

}  // namespace ipu_profile::testing
