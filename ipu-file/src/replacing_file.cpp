/*
 * Replaces a file in one step: create() makes a uniquely named sibling with the target's
 * permissions, the caller writes through descriptor(), and commit() optionally flushes, closes and
 * renames it over the target. fd_ at -1 marks an object that was committed, discarded or moved
 * from, and every failure after creation removes the sibling.
 */
#include "ipu_file/replacing_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "ipu_text/os_error.hpp"

namespace ipu_file {

namespace {

// The permissions a new file gets from open(): 0666 less the umask.
mode_t new_file_mode() {
    // umask() can only be read by setting it, so the old mask is put straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string ReplaceError::text() const {
    switch (step) {
        case Step::create:
            return "cannot create a file beside it: " + ipu_text::os_error_message(error);
        case Step::write:
            return "cannot write it: " + ipu_text::os_error_message(error);
        case Step::rename:
            return "cannot move it into place: " + ipu_text::os_error_message(error);
        case Step::used:
            break;
    }
    return "it was already committed or discarded";
}

std::expected<ReplacingFile, ReplaceError> ReplacingFile::create(std::string target) {
    struct stat held {};
    // A regular target keeps all its mode bits, so 0600 stays 0600; a missing target, or one that
    // is not a regular file, gets 0666 less the umask.
    const mode_t mode = ::stat(target.c_str(), &held) == 0 && S_ISREG(held.st_mode)
                            ? held.st_mode & 07777
                            : new_file_mode();
    std::string path = target + ".XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(ReplaceError{ReplaceError::Step::create, errno});
    }
    // The object is built before fchmod so that a failing fchmod destroys it, which closes and
    // removes the new file.
    ReplacingFile file(std::move(target), std::move(path), fd);
    if (::fchmod(fd, mode) != 0) {
        return std::unexpected(ReplaceError{ReplaceError::Step::create, errno});
    }
    return file;
}

ReplacingFile::ReplacingFile(std::string target, std::string path, int fd)
    : target_(std::move(target)), path_(std::move(path)), fd_(fd) {}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : target_(std::move(other.target_)),
      path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)) {}

ReplacingFile::~ReplacingFile() {
    discard();
}

void ReplacingFile::discard() {
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
        ::unlink(path_.c_str());
    }
}

std::expected<void, ReplaceError> ReplacingFile::commit(Flush flush) {
    if (fd_ < 0) {
        return std::unexpected(ReplaceError{ReplaceError::Step::used, 0});
    }
    // A failed fsync is reported ahead of a close error, but the descriptor is closed either way.
    const int sync_error = flush == Flush::no || ::fsync(fd_) == 0 ? 0 : errno;
    const int close_error = ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
    if (sync_error != 0 || close_error != 0) {
        ::unlink(path_.c_str());
        return std::unexpected(
            ReplaceError{ReplaceError::Step::write, sync_error != 0 ? sync_error : close_error});
    }
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        ::unlink(path_.c_str());
        return std::unexpected(ReplaceError{ReplaceError::Step::rename, error});
    }
    return {};
}

}  // namespace ipu_file
