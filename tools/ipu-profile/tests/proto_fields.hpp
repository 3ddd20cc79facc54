#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ipu_profile::testing {

// One field of a protobuf message as the wire carries it: a varint, or
// length-delimited bytes (a string, or a nested message to read in turn).
struct ProtoField {
    std::uint32_t number = 0;
    std::uint64_t varint = 0;
    std::string bytes;
};

// The fields of `message` in order; fails the current test on anything but varints
// and length-delimited fields, which is all the trace writes.
std::vector<ProtoField> proto_fields(std::string_view message);

// The fields numbered `number`, in order.
std::vector<ProtoField> fields_numbered(const std::vector<ProtoField>& fields,
                                        std::uint32_t number);

}  // namespace ipu_profile::testing
