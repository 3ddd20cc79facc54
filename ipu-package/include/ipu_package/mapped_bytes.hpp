#pragma once

#include <cstddef>
#include <span>

namespace ipu_package {

// A read-only view of part of a file, mapped into memory instead of read: the
// pages come straight from the page cache and are shared with it. Move-only; the
// mapping ends when this object is destroyed. A moved-from object views nothing.
// A file that another process truncates while it is mapped ends the reading
// process with SIGBUS on the next touch of the lost pages: map only files that
// are written once and then left alone, as profiles are.
class MappedBytes {
  public:
    MappedBytes() = default;
    MappedBytes(MappedBytes&& other) noexcept;
    MappedBytes& operator=(MappedBytes&& other) noexcept;
    MappedBytes(const MappedBytes&) = delete;
    MappedBytes& operator=(const MappedBytes&) = delete;
    ~MappedBytes();

    // Maps `size` bytes of the open file `fd` from byte `offset` on, read-only;
    // the descriptor may be closed afterwards. Nothing when the system refuses.
    static MappedBytes map(int fd, std::size_t offset, std::size_t size);

    std::span<const std::byte> bytes() const { return {start_, size_}; }

    // Maps in the pages behind bytes()[from, from + bytes) at once, which costs far
    // less than a fault per page when all of them will be read. Only a hint; the
    // range must lie within bytes(). Pages outside it are never read ahead by it.
    void populate(std::size_t from, std::size_t bytes) const;
    bool empty() const { return size_ == 0; }

  private:
    void release() noexcept;

    void* mapping_ = nullptr;  // page-aligned start of the mapping
    std::size_t mapping_size_ = 0;
    const std::byte* start_ = nullptr;  // the first requested byte, inside the mapping
    std::size_t size_ = 0;
};

}  // namespace ipu_package
