#pragma once

#include <expected>
#include <functional>
#include <ipu_package/input_stream.hpp>
#include <ipu_package/package_error.hpp>
#include <ipu_package/profile_report.hpp>
#include <ipu_package/profile_view.hpp>
#include <ostream>
#include <string>

namespace ipu_profile {

// Reads the profile file at `path`. A file that cannot be opened gives Io with the
// operating system's error; everything else is ProfileReport::read's verdict.
std::expected<ipu_package::ProfileReport, ipu_package::PackageError> read_profile_file(
    const std::string& path);

// The profile file at `path`, opened for reading; Io when it cannot be opened.
std::expected<ipu_package::InputStream, ipu_package::PackageError> open_profile_input(
    const std::string& path);

// Opens the profile file at `path` as a view read in place, with the same errors as
// read_profile_file().
std::expected<ipu_package::ProfileView, ipu_package::PackageError> open_profile_file(
    const std::string& path);

// The same, showing `visitor` the profile's tiles and samples while they are checked.
std::expected<ipu_package::ProfileView, ipu_package::PackageError> open_profile_file(
    const std::string& path, ipu_package::ProfileVisitor& visitor);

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
