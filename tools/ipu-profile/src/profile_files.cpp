/*
 * Opens profile files for reading and writes output files, and turns each failure into a message
 * that names the path. open_profile_input rejects directories and empty regular files, and returns
 * the stream together with the file's device and inode number. check_output_is_not_input compares
 * those against the output path, so a command cannot overwrite the profile it is reading.
 * write_output_file writes an existing non-regular target such as a pipe directly. Otherwise it
 * writes into a ReplacingFile scratch file and commits it to the path only after the writer and
 * the stream have both succeeded.
 */
#include "ipu_profile/profile_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <ipu_file/replacing_file.hpp>
#include <ipu_package/input_stream.hpp>
#include <ipu_text/os_error.hpp>
#include <ipu_try/try.hpp>
#include <vector>

namespace ipu_profile {
namespace {

std::string cannot_read(const std::string& path, const std::string& reason) {
    return "cannot read " + path + ": " + reason;
}

// An error of 0 means the stream failed without setting errno, so the generic "write failed" is
// used instead of an OS message.
std::string cannot_write(const std::string& path, int error) {
    return "cannot write " + path + ": " +
           (error != 0 ? ipu_text::os_error_message(error) : "write failed");
}

// Writes what `write` puts into a stream to the file at `path`, opened with `mode`.
std::expected<void, std::string> write_file(
    const std::string& path, std::ios::openmode mode,
    const std::function<std::expected<void, std::string>(std::ostream&)>& write,
    const std::string& shown) {
    // The 1 MiB buffer is declared before the stream so it outlives it, and it is installed before
    // open() so pubsetbuf takes effect.
    std::vector<char> buffer(std::size_t{1} << 20);
    std::ofstream out;
    out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // Clearing errno first means a failure that sets no errno gives "write failed" rather than a
    // stale code.
    errno = 0;
    out.open(path, mode);
    if (!out) {
        return std::unexpected(cannot_write(shown, errno));
    }
    errno = 0;
    // The writer's own error takes precedence: a stream failure only replaces a result that was
    // still a success.
    std::expected<void, std::string> written = write(out);
    // Flushing here makes write errors that are held in the buffer show up on the stream state
    // before it is checked.
    out.flush();
    if (written && !out) {
        written = std::unexpected(cannot_write(shown, errno));
    }
    // Closing can fail on its own, so the stream is checked again afterwards.
    out.close();
    if (written && !out) {
        written = std::unexpected(cannot_write(shown, errno));
    }
    return written;
}

}  // namespace

std::expected<ProfileInput, std::string> open_profile_input(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(cannot_read(path, ipu_text::os_error_message(errno)));
    }
    // fstat is done after wrapping the descriptor, so the identity returned belongs to exactly the
    // file that will be read.
    ipu_package::InputStream stream = ipu_package::InputStream::from_fd(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return std::unexpected(cannot_read(path, ipu_text::os_error_message(errno)));
    }
    if (S_ISDIR(status.st_mode)) {
        return std::unexpected(cannot_read(path, ipu_text::os_error_message(EISDIR)));
    }
    // Only regular files have a meaningful st_size, so a pipe or device that reports 0 is still
    // accepted.
    if (S_ISREG(status.st_mode) && status.st_size == 0) {
        return std::unexpected(cannot_read(path, "the file is empty"));
    }
    return ProfileInput{std::move(stream), FileIdentity{status.st_dev, status.st_ino}};
}

std::expected<void, std::string> check_output_is_not_input(const std::string& output,
                                                           const std::string& input_path,
                                                           const FileIdentity& input) {
    struct stat status {};
    // A failed stat, for example because the output does not exist yet, counts as no clash.
    // Comparing device and inode catches the same file reached by another spelling or through a
    // link.
    if (::stat(output.c_str(), &status) == 0 &&
        FileIdentity{status.st_dev, status.st_ino} == input) {
        return std::unexpected("cannot write " + output + ": it is the profile being read (" +
                               input_path + ")");
    }
    return {};
}

std::expected<void, std::string> write_output_file(
    const std::string& path,
    const std::function<std::expected<void, std::string>(std::ostream&)>& write) {
    struct stat held {};
    // When stat fails, the path is treated as a new regular file and goes through the scratch-file
    // route.
    const bool exists = ::stat(path.c_str(), &held) == 0;
    if (exists && !S_ISREG(held.st_mode)) {
        // A device or a pipe is written as it is: there is nothing to keep.
        return write_file(path, std::ios::binary | std::ios::trunc, write, path);
    }
    auto scratch = ipu_file::ReplacingFile::create(path);
    if (!scratch) {
        return std::unexpected(cannot_write(path, scratch.error().error));
    }
    // The new file is empty: opened for update rather than truncated, it is written
    // without the flush that some file systems (ext4) start when a truncated file is
    // closed.
    IPU_TRY(
        write_file(scratch->path(), std::ios::binary | std::ios::in | std::ios::out, write, path));
    // The commit is asked not to flush.
    if (auto committed = scratch->commit(ipu_file::Flush::no); !committed) {
        return std::unexpected(cannot_write(path, committed.error().error));
    }
    return {};
}

}  // namespace ipu_profile
