/*
 * Reads a whole file in binary as a string, or gives the errno from the failed open or read.
 */
#include "ipu_fault_coverage/file_text.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace ipu_fault_coverage {

std::expected<std::string, int> file_text(const std::filesystem::path& path) {
    // The deleter closes the file on every return, the error returns included.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) {
        return std::unexpected(errno);
    }
    std::string text;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        text.append(buffer, got);
    }
    // fread returns 0 both at end of file and on error, so ferror tells the two apart after the
    // loop.
    if (std::ferror(file.get())) {
        return std::unexpected(errno);
    }
    return text;
}

}  // namespace ipu_fault_coverage
