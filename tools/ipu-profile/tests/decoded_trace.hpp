#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ipu_profile::testing {

// A message as protoc prints it in the text format: its fields by name, each a scalar
// (a number, an enum value's name, or a string with its escapes undone) or a message.
// Fields of one name keep their order.
struct DecodedMessage {
    std::vector<std::pair<std::string, std::string>> scalars;
    std::vector<std::pair<std::string, DecodedMessage>> messages;

    // The scalars or messages named `name`, in order.
    std::vector<std::string> scalars_named(std::string_view name) const;
    std::vector<const DecodedMessage*> messages_named(std::string_view name) const;

    // The one scalar named `name` as text or as a number, or the one such message;
    // nothing (null) when there is none.
    std::optional<std::string> text(std::string_view name) const;
    std::optional<std::uint64_t> number(std::string_view name) const;
    const DecodedMessage* message(std::string_view name) const;
};

// A trace decoded by protoc (Debian's protobuf-compiler) against our description of
// Perfetto's format (perfetto/perfetto_trace.proto): the Trace message, and what stood
// in the way, each a line: protoc's own failure, or a field it did not know (one the
// trace writes under a number or wire type the format does not give it), by its path,
// e.g. "packet.track_event.99: 1".
struct DecodedTrace {
    DecodedMessage trace;
    std::vector<std::string> problems;
};

DecodedTrace decode_trace(const std::string& trace_bytes);

// Reads protoc's text format, one field a line as protoc prints it, into `into`;
// fields known only by their number go to `unknown` by their path.
void parse_text_format(std::string_view text, DecodedMessage& into,
                       std::vector<std::string>& unknown);

}  // namespace ipu_profile::testing
