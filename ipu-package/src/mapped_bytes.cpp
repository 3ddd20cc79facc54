/*
 * Holds a read-only private mapping of part of a file, unmapped by release() on destruction or
 * move-assignment. mmap needs a page-aligned file offset, so map() starts at the page boundary
 * below the requested offset. It keeps two views: mapping_ and mapping_size_ for munmap, and
 * start_ and size_ for the bytes asked for.
 */
#include "ipu_package/mapped_bytes.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

namespace ipu_package {

// Zeroing the source means its later release() unmaps nothing.
MappedBytes::MappedBytes(MappedBytes&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mapping_size_(std::exchange(other.mapping_size_, 0)),
      start_(std::exchange(other.start_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

MappedBytes& MappedBytes::operator=(MappedBytes&& other) noexcept {
    if (this != &other) {
        release();
        mapping_ = std::exchange(other.mapping_, nullptr);
        mapping_size_ = std::exchange(other.mapping_size_, 0);
        start_ = std::exchange(other.start_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MappedBytes::~MappedBytes() {
    release();
}

void MappedBytes::release() noexcept {
    if (mapping_ != nullptr) {
        ::munmap(mapping_, mapping_size_);
    }
    mapping_ = nullptr;
    mapping_size_ = 0;
    start_ = nullptr;
    size_ = 0;
}

// With 4096-byte pages and offset 10000, lead is 1808: the mapping begins at file offset 8192,
// spans 1808 + size bytes, and start_ sits 1808 bytes into it. A zero size or a failed mmap
// returns an empty object, not an error.
MappedBytes MappedBytes::map(int fd, std::size_t offset, std::size_t size) {
    MappedBytes mapped;
    if (size == 0) {
        return mapped;
    }
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t lead = offset % page;
    void* mapping =
        ::mmap(nullptr, lead + size, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(offset - lead));
    if (mapping == MAP_FAILED) {
        return mapped;
    }
    mapped.mapping_ = mapping;
    mapped.mapping_size_ = lead + size;
    mapped.start_ = static_cast<const std::byte*>(mapping) + lead;
    mapped.size_ = size;
    return mapped;
}

// `from` counts from start_, so it is first shifted by the lead and then rounded down to a page
// for madvise; e.g. with lead 1808 and from 100, start is 1908 and first_page is 0.
void MappedBytes::populate(std::size_t from, std::size_t bytes) const {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t start =
        static_cast<std::size_t>(start_ - static_cast<std::byte*>(mapping_)) + from;
    const std::size_t first_page = start / page * page;
    // Only a hint: pages not mapped in now are faulted in when first touched.
    (void)::madvise(static_cast<std::byte*>(mapping_) + first_page, start + bytes - first_page,
                    MADV_POPULATE_READ);
}

}  // namespace ipu_package
