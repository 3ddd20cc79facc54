/*
 * Turns the error types into text in two forms: debug() gives a structured form with the variant's
 * name and fields, and display() gives a sentence for people. operator<< prints the debug form.
 * Both PackageError functions dispatch on the payload variant with std::visit, through
 * PayloadDebug and PayloadDisplay, which cover the same five alternatives. Names come from arrays
 * indexed by the payload's index and by a kind's numeric value, so the order of each array has to
 * follow the order of its enum.
 */
#include "ipu_package/package_error.hpp"

#include <string_view>

#include "ipu_text/debug_text.hpp"
#include "ipu_text/os_error.hpp"

namespace ipu_package {
namespace {

// Indexed by payload_.index() in debug(); PackageError::invalid builds alternative 4, which prints
// as Invalid.
constexpr std::string_view variant_names[] = {"Capnp", "Io", "Utf8", "SchemaEnum", "Invalid"};

constexpr std::string_view capnp_kind_names[] = {"Failed", "Overloaded", "Disconnected",
                                                 "Unimplemented"};

// The enumerator's numeric value is the index into capnp_kind_names.
std::string_view capnp_kind_name(CapnpError::Kind kind) {
    return capnp_kind_names[static_cast<std::size_t>(kind)];
}

// UndefinedEnumerant shows just its raw number, and an Invalid message goes through debug_quoted,
// so debug() gives forms such as SchemaEnum(7).
struct PayloadDebug {
    std::string operator()(const CapnpError& e) const { return e.debug(); }
    std::string operator()(const IoError& e) const { return e.debug(); }
    std::string operator()(const Utf8Error& e) const { return e.debug(); }
    std::string operator()(const UndefinedEnumerant& e) const { return std::to_string(e.value); }
    std::string operator()(const std::string& message) const {
        return ipu_text::debug_quoted(message);
    }
};

// Which of a step's texts a place names, for people: "the kernel", "the name of
// metadata entry 2".
std::string text_phrase(const TextPlace& place) {
    // metadata_index is printed as stored, e.g. MetadataName with index 2 gives "the name of
    // metadata entry 2"; the return after the switch covers a field value outside the four
    // enumerators.
    switch (place.field) {
        case TextPlace::Field::Operation:
            return "the operation";
        case TextPlace::Field::Kernel:
            return "the kernel";
        case TextPlace::Field::MetadataName:
            return "the name of metadata entry " + std::to_string(place.metadata_index);
        case TextPlace::Field::MetadataValue:
            return "the value of metadata entry " + std::to_string(place.metadata_index);
    }
    return "a text";
}

struct PayloadDisplay {
    std::string operator()(const CapnpError& e) const {
        std::string text = "cannot decode the profile message: ";
        text += e.description;
        return text;
    }
    std::string operator()(const IoError& e) const {
        return "I/O error: " + e.message() + " (os error " + std::to_string(e.code) + ")";
    }
    // A present error_len means an invalid sequence of that many bytes, and an absent one means
    // the text ended mid-sequence; e.g. error_len 2 and valid_up_to 5 give "invalid sequence of 2
    // byte(s) after 5 valid byte(s)".
    std::string operator()(const Utf8Error& e) const {
        std::string fault = e.error_len
                                ? "invalid sequence of " + std::to_string(*e.error_len) + " byte(s)"
                                : std::string("incomplete sequence at the end");
        fault += " after " + std::to_string(e.valid_up_to) + " valid byte(s)";
        // Without a place, there is no tile or sample to name, so only the short form is given.
        if (!e.place) {
            return "text is not valid UTF-8: " + fault;
        }
        const TextPlace& place = *e.place;
        // The placed form names the text, the sample, the physical tile and its position among the
        // tile entries, and the byte offset counted from the message's segment table.
        return text_phrase(place) + " of sample " + std::to_string(place.sample_index) +
               " of tile " + std::to_string(place.physical_tile) + " (tile entry " +
               std::to_string(place.tile_index) + ") is not valid UTF-8: " + fault + ", at byte " +
               std::to_string(place.message_offset) + " of the message";
    }
    std::string operator()(const UndefinedEnumerant& e) const {
        return "step kind " + std::to_string(e.value) + " is not defined by the profile schema";
    }
    std::string operator()(const std::string& message) const { return message; }
};

}  // namespace

std::string CapnpError::debug() const {
    std::string text = "CapnpError { kind: ";
    text += capnp_kind_name(kind);
    text += ", description: ";
    text += ipu_text::debug_quoted(description);
    text += " }";
    return text;
}

std::string IoError::message() const {
    return ipu_text::os_error_message(code);
}

std::string IoError::debug() const {
    return ipu_text::os_error_debug(code);
}

// Covers the same cases as text_phrase, but as a path for debug output, e.g. metadata[2].value.
std::string TextPlace::field_path() const {
    switch (field) {
        case Field::Operation:
            return "operation";
        case Field::Kernel:
            return "kernel";
        case Field::MetadataName:
            return "metadata[" + std::to_string(metadata_index) + "].name";
        case Field::MetadataValue:
            return "metadata[" + std::to_string(metadata_index) + "].value";
    }
    return "text";
}

std::string Utf8Error::debug() const {
    std::string text = "Utf8Error { ";
    // The place's fields appear only when a place is known; error_len prints as Some(n) or None.
    if (place) {
        text += "tile_index: " + std::to_string(place->tile_index) +
                ", physical_tile: " + std::to_string(place->physical_tile) +
                ", sample_index: " + std::to_string(place->sample_index) +
                ", field: " + place->field_path() +
                ", message_offset: " + std::to_string(place->message_offset) + ", ";
    }
    text += "valid_up_to: " + std::to_string(valid_up_to) + ", error_len: ";
    text += error_len ? "Some(" + std::to_string(*error_len) + ")" : std::string("None");
    text += " }";
    return text;
}

PackageError PackageError::invalid(std::string message) {
    return PackageError(Payload(std::in_place_index<4>, std::move(message)));
}

std::string PackageError::debug() const {
    // The result is the variant's name wrapping the payload's debug text, e.g. Io( then
    // IoError::debug() then ).
    std::string text(variant_names[payload_.index()]);
    text += '(';
    text += std::visit(PayloadDebug{}, payload_);
    text += ')';
    return text;
}

std::string PackageError::display() const {
    // Unlike debug(), no variant name is added: the result is the payload's sentence alone.
    return std::visit(PayloadDisplay{}, payload_);
}

std::ostream& operator<<(std::ostream& out, const PackageError& error) {
    return out << error.debug();
}

}  // namespace ipu_package
