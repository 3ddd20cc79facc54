#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace ipu_fault_coverage {

// The whole of the file at `path`, byte for byte; the operating system's error
// number when it cannot be opened or read (a directory, for one).
std::expected<std::string, int> file_text(const std::filesystem::path& path);

}  // namespace ipu_fault_coverage
