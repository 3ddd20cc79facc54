#pragma once

#include <sys/types.h>

#include <expected>
#include <functional>
#include <ipu_package/input_stream.hpp>
#include <ostream>
#include <string>

namespace ipu_profile {

// Which file a path names, however it is spelt or linked to: its device and inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A profile file opened for reading, and which file it is.
struct ProfileInput {
    ipu_package::InputStream stream;
    FileIdentity file;
};

// Opens the profile file at `path` for reading. Fails with one line, "cannot read PATH:
// REASON", whatever keeps it from being read, in this order:
//   it cannot be opened     the operating system's reason ("No such file or directory",
//                           "Permission denied", ...)
//   it is a directory       "Is a directory"
//   it is an empty file     "the file is empty"
std::expected<ProfileInput, std::string> open_profile_input(const std::string& path);

// Fails with one line naming both paths when `output` names the file `input` (read from
// `input_path`) by any spelling or link: writing there would replace the profile being
// read. A path that names no file yet passes.
std::expected<void, std::string> check_output_is_not_input(const std::string& output,
                                                           const std::string& input_path,
                                                           const FileIdentity& input);

// Creates or replaces the file at `path` with what `write` puts into the stream.
// The output goes to a new file next to it first (with the mode a file at `path`
// has), which takes the path's place only once it is complete, so a failure leaves
// whatever was at `path` as it was. A device or a pipe at `path` is written
// directly. Fails with one line naming the path when the file cannot be made or
// written, or with `write`'s own failure.
std::expected<void, std::string> write_output_file(
    const std::string& path,
    const std::function<std::expected<void, std::string>(std::ostream&)>& write);

}  // namespace ipu_profile
