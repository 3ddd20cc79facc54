#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ipu_profile {

// Writes fields in the Protocol Buffers wire format into a buffer of its own:
// varints, length-delimited bytes, and nested messages whose length is filled in when
// they end. Writes exactly what it is told; which fields make a valid message is the
// caller's business. Defined here, so that the tags of constant field numbers fold
// into the caller's code.
class ProtoWriter {
  public:
    // Field `field` as a varint (wire type 0): unsigned integers, enums, bools.
    [[gnu::always_inline]] void varint(std::uint32_t field, std::uint64_t value) {
        char* const start = room(2 * kMaxVarintBytes);
        const char* end = put_varint(put_varint(start, tag_of(field, kVarint)), value);
        size_ += static_cast<std::size_t>(end - start);
    }

    // Field `field` as length-delimited bytes (wire type 2): strings and bytes.
    [[gnu::always_inline]] void bytes(std::uint32_t field, std::string_view value) {
        char* const start = room(2 * kMaxVarintBytes + value.size());
        char* end = put_varint(put_varint(start, tag_of(field, kLengthDelimited)), value.size());
        std::memcpy(end, value.data(), value.size());
        size_ += static_cast<std::size_t>(end - start) + value.size();
    }

    // Starts a nested message in field `field`; the fields written until end_message()
    // with the returned mark are its content. The length goes in one byte reserved
    // after the tag, which is widened in place for a message of 128 bytes or more.
    std::size_t begin_message(std::uint32_t field) {
        char* const start = room(kMaxVarintBytes + 1);
        char* end = put_varint(start, tag_of(field, kLengthDelimited));
        *end++ = '\0';
        size_ += static_cast<std::size_t>(end - start);
        return size_;
    }

    void end_message(std::size_t mark) {
        const std::size_t length = size_ - mark;
        if (length >= 0x80) {
            widen_length(mark);
        } else {
            buffer_[mark - 1] = static_cast<char>(length);
        }
    }

    // Everything written since the last clear().
    std::string_view written() const { return {buffer_.data(), size_}; }
    void clear() { size_ = 0; }

  private:
    static constexpr unsigned kVarint = 0;
    static constexpr unsigned kLengthDelimited = 2;
    static constexpr std::size_t kMaxVarintBytes = 10;

    static constexpr std::uint64_t tag_of(std::uint32_t field, unsigned wire_type) {
        return (std::uint64_t{field} << 3) | wire_type;
    }

    // Writes `value` as a varint at `into`; returns the byte after it.
    static char* put_varint(char* into, std::uint64_t value) {
        for (; value >= 0x80; value >>= 7) {
            *into++ = static_cast<char>((value & 0x7f) | 0x80);
        }
        *into++ = static_cast<char>(value);
        return into;
    }

    // Room for `bytes` more bytes after what is written.
    char* room(std::size_t bytes) {
        if (buffer_.size() - size_ < bytes) {
            buffer_.resize(std::max({buffer_.size() * 2, size_ + bytes, std::size_t{4096}}));
        }
        return buffer_.data() + size_;
    }

    // Writes the length of the message that starts at `mark` in as many bytes as it takes.
    void widen_length(std::size_t mark);

    std::string buffer_;  // its first size_ bytes are written
    std::size_t size_ = 0;
};

}  // namespace ipu_profile
