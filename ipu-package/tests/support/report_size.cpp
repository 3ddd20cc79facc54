/*
 * Counts the memory a ProfileReport owns by walking it level by level. Each vector adds its
 * capacity times its element size, and each string adds the heap block it needs once it has
 * outgrown its inline buffer.
 */
#include "report_size.hpp"

#include <string>

namespace ipu_package::fixtures {
namespace {

std::size_t heap_bytes(const std::string& text) {
    const std::string empty;
    // A string whose capacity exceeds that of a default-constructed one has left the inline
    // buffer. Its block holds the capacity plus one byte for the terminator, so a capacity of 30
    // counts 31.
    return text.capacity() > empty.capacity() ? text.capacity() + 1 : 0;  // beyond the inline room
}

}  // namespace

std::size_t report_bytes(const ProfileReport& report) {
    // Capacity, not size, so reserved but unused slots are counted too.
    std::size_t bytes = sizeof report + report.tiles.capacity() * sizeof(TileProfile);
    for (const TileProfile& tile : report.tiles) {
        bytes += tile.samples.capacity() * sizeof(CycleSample);
        for (const CycleSample& sample : tile.samples) {
            const ProfileStep& step = sample.step;
            bytes += heap_bytes(step.operation) + heap_bytes(step.kernel);
            bytes += step.metadata.capacity() * sizeof(ProfileMetadata);
            for (const ProfileMetadata& entry : step.metadata) {
                bytes += heap_bytes(entry.name) + heap_bytes(entry.value);
            }
        }
    }
    return bytes;
}

}  // namespace ipu_package::fixtures
