/*
 * Decodes a binary Perfetto trace for the tests: it pipes the bytes through protoc --decode and
 * parses protoc's text output into a tree of DecodedMessage. parse_text_format keeps a stack of
 * open messages and a parallel path of their field names, and files each line as a scalar or a
 * nested message in printed order. Lookups scan a message's pairs by name. The single-value forms
 * answer only when exactly one field has that name. Fields that protoc prints by number are still
 * stored, and they are also reported by their dotted path.
 */
#include "decoded_trace.hpp"

#include <cctype>
#include <charconv>

#include "test_support/child_process.hpp"

namespace ipu_profile::testing {
namespace {

// A quoted string as the text format escapes it: C escapes, bytes in octal.
std::string unescaped(std::string_view quoted) {
    std::string text;
    // The first and last characters are the surrounding quotes, so the loop covers only what lies
    // between them.
    for (std::size_t at = 1; at + 1 < quoted.size(); ++at) {
        if (quoted[at] != '\\') {
            text += quoted[at];
            continue;
        }
        const char escape = quoted[++at];
        // Up to three octal digits make one byte, for example "\101" gives 1·64 + 0·8 + 1 = 65.
        if (escape >= '0' && escape <= '7') {
            unsigned value = 0;
            std::size_t digits = 0;
            for (; digits < 3 && quoted[at + digits] >= '0' && quoted[at + digits] <= '7';
                 ++digits) {
                value = value * 8 + static_cast<unsigned>(quoted[at + digits] - '0');
            }
            // Leaves at on the last digit, because the for loop's ++at then steps past it.
            at += digits - 1;
            text += static_cast<char>(value);
        } else if (escape == 'n') {
            text += '\n';
        } else if (escape == 'r') {
            text += '\r';
        } else if (escape == 't') {
            text += '\t';
        } else {
            text += escape;  // \" \' \\ stand for themselves
        }
    }
    return text;
}

std::string_view trimmed(std::string_view line) {
    // The cast to unsigned char keeps bytes above 127 valid arguments for std::isspace.
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) {
        line.remove_prefix(1);
    }
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
        line.remove_suffix(1);
    }
    return line;
}

bool is_number(std::string_view name) {
    // protoc names a field it cannot match in the schema by its number, so a leading digit marks
    // such a field.
    return !name.empty() && std::isdigit(static_cast<unsigned char>(name.front()));
}

}  // namespace

std::vector<std::string> DecodedMessage::scalars_named(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [field, value] : scalars) {
        if (field == name) {
            values.push_back(value);
        }
    }
    return values;
}

std::vector<const DecodedMessage*> DecodedMessage::messages_named(std::string_view name) const {
    std::vector<const DecodedMessage*> found;
    for (const auto& [field, message] : messages) {
        if (field == name) {
            found.push_back(&message);
        }
    }
    return found;
}

std::optional<std::string> DecodedMessage::text(std::string_view name) const {
    const auto values = scalars_named(name);
    // An absent field and a repeated field both give nullopt, so one of several values is never
    // taken for the field.
    if (values.size() != 1) {
        return std::nullopt;
    }
    return values.front();
}

std::optional<std::uint64_t> DecodedMessage::number(std::string_view name) const {
    const auto value = text(name);
    std::uint64_t parsed = 0;
    if (!value ||
        std::from_chars(value->data(), value->data() + value->size(), parsed).ec != std::errc{}) {
        return std::nullopt;
    }
    return parsed;
}

const DecodedMessage* DecodedMessage::message(std::string_view name) const {
    const auto found = messages_named(name);
    return found.size() == 1 ? found.front() : nullptr;
}

void parse_text_format(std::string_view text, DecodedMessage& into,
                       std::vector<std::string>& unknown) {
    std::vector<DecodedMessage*> open = {&into};
    std::vector<std::string> path;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // A last line without a newline is consumed whole, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) {
            continue;
        }
        if (line == "}") {
            open.pop_back();
            path.pop_back();
            continue;
        }
        const bool opens = line.ends_with(" {");
        const std::size_t colon = line.find(": ");
        const std::string name(opens ? line.substr(0, line.size() - 2) : line.substr(0, colon));
        // For example "iid: 1" splits into name "iid" and value "1", while "packet {" gives name
        // "packet" and no value.
        const std::string_view value = opens ? std::string_view() : line.substr(colon + 2);
        if (is_number(name)) {
            std::string where;
            for (const std::string& part : path) {
                where += part + ".";
            }
            // The path names the enclosing messages, giving lines such as "packet.track_event.99:
            // 7". The field is still stored in the tree below.
            unknown.push_back(where + name + (opens ? " { ... }" : ": " + std::string(value)));
        }
        if (opens) {
            open.back()->messages.emplace_back(name, DecodedMessage{});
            // Pointers on the stack point into their parents' vectors. A parent's vector grows
            // only while that parent is on top, and each ancestor lower down gains a child only
            // after its open child has been popped, so each pointer stays valid while it is on the
            // stack.
            open.push_back(&open.back()->messages.back().second);
            path.push_back(name);
        } else {
            open.back()->scalars.emplace_back(
                name, value.starts_with('"') ? unescaped(value) : std::string(value));
        }
    }
}

DecodedTrace decode_trace(const std::string& trace_bytes) {
    const test_support::ChildRun protoc = test_support::run_child(
        PROTOC_EXECUTABLE,
        {"--decode=perfetto.protos.Trace", "--proto_path=" + std::string(PERFETTO_PROTO_DIR),
         std::string(PERFETTO_PROTO_DIR) + "/perfetto_trace.proto"},
        {.input = trace_bytes});
    DecodedTrace decoded;
    // On failure the trace stays empty, and the only problem holds protoc's exit status and error
    // output.
    if (protoc.exit_code != 0) {
        decoded.problems.push_back("protoc cannot decode the trace (exit status " +
                                   std::to_string(protoc.exit_code) + "): " + protoc.err);
        return decoded;
    }
    parse_text_format(protoc.out, decoded.trace, decoded.problems);
    // The prefix goes in front, so each line still ends with the path and value that the tests
    // match with ends_with.
    for (std::string& problem : decoded.problems) {
        problem = "a field that our description of Perfetto's format does not have: " + problem;
    }
    return decoded;
}

}  // namespace ipu_profile::testing
