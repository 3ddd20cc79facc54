#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ipu_sim {

// Memory for the cells of a card's SRAM, handed out in blocks: the cells of every
// tile side by side, in the order they are first written, in large chunks the
// operating system may back with huge pages. A run that writes a little of every
// tile stays small, one that writes every byte of the chip does not take a page
// fault per 4 KiB, and blocks given back are handed out again before fresh memory
// is touched.
class BlockArena {
  public:
    explicit BlockArena(std::size_t block_bytes);
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;
    ~BlockArena();

    // A block of block_bytes, its bytes undefined: one given back, or a fresh one.
    std::uint8_t* allocate();

    // Gives back a block `allocate` handed out, for it to hand out again.
    void release(std::uint8_t* block);

  private:
    struct Chunk {
        void* address;
        std::size_t bytes;
    };

    std::size_t block_bytes_;
    std::vector<Chunk> chunks_;
    std::uint8_t* next_ = nullptr;
    std::size_t blocks_left_ = 0;
    std::vector<std::uint8_t*> released_;
};

}  // namespace ipu_sim
