/*
 * Splits a protobuf wire-format message into its top-level fields, in order. Each tag varint is
 * followed by either a varint payload (wire type 0) or a length-delimited payload (wire type 2).
 * Any other wire type, or a message that ends inside a field, records a gtest failure and returns
 * the fields read so far. fields_numbered filters such a list by number, keeping order and
 * repeats.
 */
#include "proto_fields.hpp"

#include <gtest/gtest.h>

namespace ipu_profile::testing {
namespace {

// Reads a varint at `at`; false when the message ends inside it.
bool read_varint(std::string_view message, std::size_t& at, std::uint64_t& value) {
    value = 0;
    // The shift cap allows at most ten bytes; a varint still continuing after that, like one cut
    // short by the message's end, gives false.
    for (unsigned shift = 0; at < message.size() && shift < 64; shift += 7) {
        const auto byte = static_cast<unsigned char>(message[at++]);
        // Groups of 7 bits arrive least significant first: bytes 0x96 0x01 give 0x16 | 1 << 7 =
        // 150.
        value |= std::uint64_t{byte & 0x7fu} << shift;
        if ((byte & 0x80u) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<ProtoField> proto_fields(std::string_view message) {
    std::vector<ProtoField> fields;
    for (std::size_t at = 0; at < message.size();) {
        std::uint64_t tag = 0;
        ProtoField field;
        if (!read_varint(message, at, tag)) {
            ADD_FAILURE() << "message ends inside a tag";
            break;
        }
        // The low three bits of a tag are the wire type and the rest the field number: tag 0x12 is
        // field 2, wire type 2.
        field.number = static_cast<std::uint32_t>(tag >> 3);
        if ((tag & 7) == 0) {
            if (!read_varint(message, at, field.varint)) {
                ADD_FAILURE() << "message ends inside field " << field.number;
                break;
            }
        } else if ((tag & 7) == 2) {
            std::uint64_t length = 0;
            // Comparing the length with the bytes left, rather than adding it to `at`, keeps a
            // huge length from overflowing.
            if (!read_varint(message, at, length) || length > message.size() - at) {
                ADD_FAILURE() << "message ends inside field " << field.number;
                break;
            }
            // The bytes are copied out, so a nested message can be handed to proto_fields again.
            field.bytes = message.substr(at, length);
            at += length;
        } else {
            ADD_FAILURE() << "wire type " << (tag & 7) << " in field " << field.number;
            break;
        }
        fields.push_back(std::move(field));
    }
    return fields;
}

std::vector<ProtoField> fields_numbered(const std::vector<ProtoField>& fields,
                                        std::uint32_t number) {
    std::vector<ProtoField> numbered;
    for (const ProtoField& field : fields) {
        if (field.number == number) {
            numbered.push_back(field);
        }
    }
    return numbered;
}

}  // namespace ipu_profile::testing
