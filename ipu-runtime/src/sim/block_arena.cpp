#include "block_arena.hpp"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace ipu_sim {
namespace {

// The size of a huge page on x86-64, and of every chunk.
constexpr std::size_t chunk_bytes = 2 << 20;

}  // namespace

BlockArena::BlockArena(std::size_t block_bytes) : block_bytes_(block_bytes) {}

BlockArena::~BlockArena() {
    for (const Chunk& chunk : chunks_) {
        ::munmap(chunk.address, chunk.bytes);
    }
}

void BlockArena::release(std::uint8_t* block) {
    released_.push_back(block);
}

std::uint8_t* BlockArena::allocate() {
    if (!released_.empty()) {
        std::uint8_t* const block = released_.back();
        released_.pop_back();
        return block;
    }
    if (blocks_left_ == 0) {
        // Twice the chunk, so that a whole huge page lies inside it however the
        // mapping falls; the kernel only backs what is touched.
        const std::size_t bytes = 2 * chunk_bytes;
        void* const address =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (address == MAP_FAILED) {
            throw std::bad_alloc();
        }
        chunks_.push_back({address, bytes});
        const auto start = reinterpret_cast<std::uintptr_t>(address);
        const std::uintptr_t aligned = (start + chunk_bytes - 1) / chunk_bytes * chunk_bytes;
        ::madvise(reinterpret_cast<void*>(aligned), chunk_bytes, MADV_HUGEPAGE);
        next_ = reinterpret_cast<std::uint8_t*>(aligned);
        blocks_left_ = chunk_bytes / block_bytes_;
    }
    --blocks_left_;
    return std::exchange(next_, next_ + block_bytes_);
}

}  // namespace ipu_sim
