#include "message_words.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "ipu_try/try.hpp"
#include "stream_framing.hpp"

namespace ipu_package {
namespace {

// The first allocation for a message whose source cannot say how much is coming;
// from there the buffer doubles as data arrives.
constexpr std::uint64_t kInitialBytes = 64 * 1024;

CapnpError failure(std::string description) {
    return {CapnpError::Kind::Failed, std::move(description)};
}

std::uint32_t u32_at(const std::byte* bytes) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint32_t>(bytes[i]);
    }
    return value;
}

// The bytes of a mapped file, handed out like a stream's.
class MappedCursor {
  public:
    explicit MappedCursor(std::span<const std::byte> bytes) : bytes_(bytes) {}

    std::expected<std::size_t, IoError> read_some(std::span<std::byte> into) {
        const std::size_t count = std::min(into.size(), bytes_.size() - at_);
        std::memcpy(into.data(), bytes_.data() + at_, count);
        at_ += count;
        return count;
    }

    // The bytes not handed out yet.
    std::span<const std::byte> rest() const { return bytes_.subspan(at_); }

  private:
    std::span<const std::byte> bytes_;
    std::size_t at_ = 0;
};

// Reads until `into` is full or the input ends; returns the number of bytes read.
template <typename Source>
std::expected<std::size_t, CapnpError> read_fully(Source& input, std::span<std::byte> into) {
    std::size_t filled = 0;
    while (filled < into.size()) {
        auto count = input.read_some(into.subspan(filled));
        if (!count) {
            return std::unexpected(failure("cannot read the input: " + count.error().message()));
        }
        if (*count == 0) {
            break;
        }
        filled += *count;
    }
    return filled;
}

// The segment sizes in words, from the segment table at the start of `input`.
template <typename Source>
std::expected<std::vector<std::uint64_t>, CapnpError> read_segment_sizes(Source& input) {
    std::byte head[kWordBytes];  // the segment count, then the size of segment 0
    auto head_read = read_fully(input, head);
    IPU_TRY(head_read);
    if (*head_read == 0) {
        return std::unexpected(failure("input ended before a message began"));
    }
    if (*head_read < sizeof head) {
        return std::unexpected(failure("input ended inside the segment table"));
    }
    const std::uint64_t segment_count = std::uint64_t{u32_at(head)} + 1;
    if (segment_count >= kSegmentLimit) {
        return std::unexpected(failure("message announces " + std::to_string(segment_count) +
                                       " segments; at most 511 are accepted"));
    }

    std::byte rest[kSegmentLimit * 4];  // the other sizes and the zero fill
    const std::size_t rest_bytes = segment_table_bytes(segment_count) - kWordBytes;
    auto rest_read = read_fully(input, std::span(rest, rest_bytes));
    IPU_TRY(rest_read);
    if (*rest_read < rest_bytes) {
        return std::unexpected(failure("input ended inside the segment table"));
    }
    std::vector<std::uint64_t> sizes(segment_count);
    sizes[0] = u32_at(head + 4);
    for (std::size_t i = 1; i < segment_count; ++i) {
        sizes[i] = u32_at(rest + 4 * (i - 1));
    }
    return sizes;
}

// Reads exactly `total_bytes` into `buffer`, which grows only as far as the data
// has come: first to what the source says it holds, then by doubling.
std::expected<void, CapnpError> read_segment_data(InputStream& input, std::uint64_t total_bytes,
                                                  WordBuffer& buffer) {
    const std::uint64_t hinted = input.remaining_hint().value_or(kInitialBytes);
    std::uint64_t capacity =
        std::min(total_bytes, (hinted + kWordBytes - 1) / kWordBytes * kWordBytes);
    std::uint64_t filled = 0;
    for (;;) {
        if (!buffer.resize(static_cast<std::size_t>(capacity))) {
            return std::unexpected(CapnpError{
                CapnpError::Kind::Overloaded,
                "out of memory for a message of " + std::to_string(total_bytes) + " bytes"});
        }
        auto count = read_fully(
            input, std::span(buffer.bytes() + filled, static_cast<std::size_t>(capacity - filled)));
        IPU_TRY(count);
        filled += *count;
        if (filled == total_bytes) {
            return {};
        }
        if (filled < capacity) {
            return std::unexpected(failure("input ended inside the message's segments"));
        }
        capacity = std::min(total_bytes, std::max(capacity * 2, kInitialBytes));
    }
}

std::uint64_t total_words(const std::vector<std::uint64_t>& sizes) {
    std::uint64_t total = 0;
    for (const std::uint64_t size : sizes) {
        total += size;  // at most 511 * (2^32 - 1): no overflow in 64 bits
    }
    return total;
}

bool is_word_aligned(const std::byte* bytes) {
    return reinterpret_cast<std::uintptr_t>(bytes) % alignof(capnp::word) == 0;
}

}  // namespace

void MessageWords::point_segments_at(const capnp::word* first,
                                     const std::vector<std::uint64_t>& sizes) {
    word_count_ = total_words(sizes);
    table_bytes_ = segment_table_bytes(sizes.size());
    segments_.reserve(sizes.size());
    const capnp::word* next = first;
    for (const std::uint64_t size : sizes) {
        segments_.emplace_back(next, static_cast<std::size_t>(size));
        next += size;
    }
}

std::uint64_t MessageWords::message_offset(const void* byte) const {
    // The segments lie one after the other, as in the stream.
    const auto* first = reinterpret_cast<const std::byte*>(segments_.front().begin());
    return table_bytes_ + static_cast<std::uint64_t>(static_cast<const std::byte*>(byte) - first);
}

std::expected<MessageWords, CapnpError> read_message_words(InputStream& input) {
    MappedBytes mapped = input.map_rest();
    if (!mapped.empty() && is_word_aligned(mapped.bytes().data())) {
        return map_message_words(input, std::move(mapped));
    }
    return copy_message_words(input);
}

std::expected<MessageWords, CapnpError> map_message_words(InputStream& input, MappedBytes mapped) {
    MappedCursor cursor(mapped.bytes());
    auto sizes = read_segment_sizes(cursor);
    IPU_TRY(sizes);
    const std::uint64_t total_bytes = total_words(*sizes) * kWordBytes;
    if (cursor.rest().size() < total_bytes) {
        return std::unexpected(failure("input ended inside the message's segments"));
    }
    const std::size_t table_bytes = mapped.bytes().size() - cursor.rest().size();
    mapped.populate(table_bytes, static_cast<std::size_t>(total_bytes));
    input.skip(table_bytes + static_cast<std::size_t>(total_bytes));
    MessageWords words;
    words.point_segments_at(reinterpret_cast<const capnp::word*>(cursor.rest().data()), *sizes);
    words.mapped_ = std::move(mapped);
    return words;
}

std::expected<MessageWords, CapnpError> copy_message_words(InputStream& input) {
    auto sizes = read_segment_sizes(input);
    IPU_TRY(sizes);
    MessageWords words;
    IPU_TRY(read_segment_data(input, total_words(*sizes) * kWordBytes, words.buffer_));
    words.point_segments_at(words.buffer_.words(), *sizes);
    return words;
}

}  // namespace ipu_package
