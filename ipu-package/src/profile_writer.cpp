/*
 * Serializes a ProfileReport as a framed message, written either to a file descriptor or into a
 * string. emit_profile builds the message once, then hands a sink the segment table followed by
 * each segment's bytes, in order. write_profile's sink passes them to write_all, and
 * encode_profile's sink appends them to a string. The first error a sink returns stops the output
 * and becomes the result.
 */
#include "ipu_package/profile_writer.hpp"

#include <capnp/message.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "capnp_failure.hpp"
#include "ipu_try/try.hpp"
#include "profile_builder.hpp"
#include "stream_framing.hpp"

namespace ipu_package {
namespace {

std::string_view bytes_of(kj::ArrayPtr<const capnp::word> segment) {
    // A segment's size counts words, so it is multiplied by kWordBytes to give the byte length of
    // the view.
    return {reinterpret_cast<const char*>(segment.begin()), segment.size() * kWordBytes};
}

std::expected<void, IoError> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than asked. For example, if 100 bytes are asked and 60 are
        // written, the next pass sends the remaining 40.
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            // The call was interrupted by a signal before writing anything, so it is retried.
            if (errno == EINTR) {
                continue;
            }
            // Any other failure ends the write with its errno, even if part of the data has
            // already gone out.
            return std::unexpected(IoError{errno});
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// Builds the message for `report` and hands the framing and each segment, in
// order, to `sink`, which returns std::expected<void, E>.
template <typename Sink>
std::expected<void, PackageError> emit_profile(const ProfileReport& report,
                                               std::uint32_t schema_version, Sink&& sink) {
    capnp::MallocMessageBuilder message;
    // A build failure that throws is turned into whatever current_capnp_failure() reports, so no
    // exception leaves this function.
    try {
        build_profile(report, schema_version, message);
    } catch (...) {
        return std::unexpected(current_capnp_failure());
    }
    const auto segments = message.getSegmentsForOutput();
    // The table comes first because it gives the segment count and sizes that a reader needs
    // before it can take the segments.
    IPU_TRY(sink(std::string_view(segment_table(segments))));
    for (const auto& segment : segments) {
        IPU_TRY(sink(bytes_of(segment)));
    }
    return {};
}

}  // namespace

std::expected<void, PackageError> write_profile(const ProfileReport& report,
                                                std::uint32_t schema_version, int fd) {
    return emit_profile(report, schema_version,
                        [fd](std::string_view bytes) { return write_all(fd, bytes); });
}

std::expected<std::string, PackageError> encode_profile(const ProfileReport& report,
                                                        std::uint32_t schema_version) {
    std::string encoded;
    auto emitted = emit_profile(report, schema_version, [&encoded](std::string_view bytes) {
        encoded += bytes;
        // Appending to a string never reports an error, so for this sink only a build failure can
        // make the result an error.
        return std::expected<void, IoError>{};
    });
    IPU_TRY(emitted);
    return encoded;
}

}  // namespace ipu_package
