/*
 * Provides an input of bytes that comes either from an owned file descriptor or from an in-memory
 * string, read in pieces through read_some. When fd_ is negative, the string and offset_ serve
 * every call. Otherwise the descriptor does, and for a regular file remaining_hint, map_rest and
 * skip use fstat and the current seek position, so a caller can map the rest of the file and then
 * move past what it used. close() releases both sources, and the move operations and destructor go
 * through it.
 */
#include "ipu_package/input_stream.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace ipu_package {

// From here the stream owns fd: close() and the destructor close it.
InputStream InputStream::from_fd(int fd) {
    InputStream stream;
    stream.fd_ = fd;
    return stream;
}

InputStream InputStream::from_bytes(std::string bytes) {
    InputStream stream;
    stream.bytes_ = std::move(bytes);
    return stream;
}

// The moved-from stream is left with -1 and no bytes, so its destructor closes nothing.
InputStream::InputStream(InputStream&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      bytes_(std::exchange(other.bytes_, {})),
      offset_(std::exchange(other.offset_, 0)) {}

InputStream& InputStream::operator=(InputStream&& other) noexcept {
    if (this != &other) {
        // This stream's own descriptor is closed first; overwriting fd_ without it would leak it.
        close();
        fd_ = std::exchange(other.fd_, -1);
        bytes_ = std::exchange(other.bytes_, {});
        offset_ = std::exchange(other.offset_, 0);
    }
    return *this;
}

InputStream::~InputStream() {
    close();
}

void InputStream::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    bytes_ = {};
    offset_ = 0;
}

// From the string, copies at most what is left and returns 0 at the end; e.g. 10 bytes at offset 8
// with a span of 4 copies 2. From the descriptor, a read interrupted by a signal is retried, and
// other failures return errno.
std::expected<std::size_t, IoError> InputStream::read_some(std::span<std::byte> into) {
    if (fd_ < 0) {
        const std::size_t count = std::min(into.size(), bytes_.size() - offset_);
        if (count > 0) {
            std::memcpy(into.data(), bytes_.data() + offset_, count);
        }
        offset_ += count;
        return count;
    }
    for (;;) {
        const ssize_t count = ::read(fd_, into.data(), into.size());
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        if (errno != EINTR) {
            return std::unexpected(IoError{errno});
        }
    }
}

// Only a regular file gives a count: its size minus the current position, e.g. size 4096 at
// position 1000 gives 3096. Pipes and the like, or a position past the end, give nullopt.
std::optional<std::size_t> InputStream::remaining_hint() const {
    if (fd_ < 0) {
        return bytes_.size() - offset_;
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position < 0 || position > status.st_size) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(status.st_size - position);
}

// Mapping is tried only when the remaining count is known; otherwise an empty MappedBytes comes
// back, and the position never moves.
MappedBytes InputStream::map_rest() const {
    if (fd_ < 0) {
        return {};
    }
    const auto remaining = remaining_hint();
    if (!remaining) {
        return {};
    }
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    return MappedBytes::map(fd_, static_cast<std::size_t>(position), *remaining);
}

// A regular file's step is capped at what remains; for other descriptors, remaining_hint gives
// nullopt, so the full count goes to lseek.
void InputStream::skip(std::size_t bytes) {
    if (fd_ < 0) {
        offset_ += std::min(bytes, bytes_.size() - offset_);
        return;
    }
    const auto remaining = remaining_hint();
    (void)::lseek(fd_, static_cast<off_t>(std::min(bytes, remaining.value_or(bytes))), SEEK_CUR);
}

}  // namespace ipu_package
