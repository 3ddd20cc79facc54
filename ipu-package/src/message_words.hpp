#pragma once

#include <capnp/common.h>
#include <kj/common.h>

#include <cstdint>
#include <expected>
#include <vector>

#include "ipu_package/input_stream.hpp"
#include "ipu_package/mapped_bytes.hpp"
#include "ipu_package/package_error.hpp"
#include "word_buffer.hpp"

namespace ipu_package {

// The segments of one message: in place in a mapped file, or in one word-aligned
// buffer of their own.
class MessageWords {
  public:
    // Views of the segments, in order, valid while this object lives.
    kj::ArrayPtr<const kj::ArrayPtr<const capnp::word>> segments() const {
        return {segments_.data(), segments_.size()};
    }

    // The number of words in all segments together.
    std::uint64_t word_count() const { return word_count_; }

    // Where `byte`, which lies in one of the segments, stands in the message as it was
    // framed: counted from the start of its segment table, so a file that holds the
    // message from its first byte has it at this offset.
    std::uint64_t message_offset(const void* byte) const;

  private:
    friend std::expected<MessageWords, CapnpError> map_message_words(InputStream& input,
                                                                     MappedBytes mapped);
    friend std::expected<MessageWords, CapnpError> copy_message_words(InputStream& input);

    // Points the segments, of the given sizes in words, at consecutive words from `first`,
    // which follow a segment table of as many segments.
    void point_segments_at(const capnp::word* first, const std::vector<std::uint64_t>& sizes);

    MappedBytes mapped_;  // the file's pages, when the message is read in place
    WordBuffer buffer_;   // otherwise, a copy of the segments
    std::uint64_t word_count_ = 0;
    std::uint64_t table_bytes_ = 0;  // of the segment table before the segments
    std::vector<kj::ArrayPtr<const capnp::word>> segments_;
};

// Reads one message in the standard unpacked stream framing from `input`: the
// segment table, then exactly the segments it announces, and nothing after them.
// The sizes in the table are not trusted: the buffer grows only as data actually
// arrives, so a short input announcing terabytes costs a few bytes. Fails with a
// CapnpError when the input is empty, ends early, cannot be read, announces 512 or
// more segments, or its contents do not fit in memory.
// A regular file is mapped rather than read when the message starts at a word
// boundary in it; the position is left after the message all the same. Both ways
// fail alike, with the same descriptions.
std::expected<MessageWords, CapnpError> read_message_words(InputStream& input);

// The two ways of read_message_words(): the message in place in `mapped`, the rest
// of `input`'s file; or read from `input` into a buffer.
std::expected<MessageWords, CapnpError> map_message_words(InputStream& input, MappedBytes mapped);
std::expected<MessageWords, CapnpError> copy_message_words(InputStream& input);

}  // namespace ipu_package
