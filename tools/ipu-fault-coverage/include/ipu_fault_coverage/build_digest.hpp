#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace ipu_fault_coverage {

// The executables that decide what a run under a fault shows: the suite at
// `suite`, then the five runners it starts, in `runner_directory`.
std::vector<std::filesystem::path> suite_executables(const std::filesystem::path& suite,
                                                     const std::filesystem::path& runner_directory);

// The SHA-256 of the files at `paths`, each one's size and then its bytes, in
// order, as 64 lowercase hexadecimal digits: two builds give the same digest when
// their files are the same byte for byte. Refused with "cannot read <path>: <the
// system's reason>" at the first file that cannot be read.
std::expected<std::string, std::string> build_digest(
    const std::vector<std::filesystem::path>& paths);

}  // namespace ipu_fault_coverage
