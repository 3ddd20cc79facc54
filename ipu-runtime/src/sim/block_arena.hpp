#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ipu_sim {

// Memory for the cells of a card's SRAM, handed out in blocks and held until the
// arena goes: the cells of every tile side by side, in the order they are first
// written, in large chunks the operating system may back with huge pages. A run
// that writes a little of every tile stays small, and one that writes every byte
// of the chip does not take a page fault per 4 KiB.
class BlockArena {
  public:
    explicit BlockArena(std::size_t block_bytes);
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;
    ~BlockArena();

    // A fresh block of block_bytes, its bytes undefined.
    std::uint8_t* allocate();

  private:
    struct Chunk {
        void* address;
        std::size_t bytes;
    };

    std::size_t block_bytes_;
    std::vector<Chunk> chunks_;
    std::uint8_t* next_ = nullptr;
    std::size_t blocks_left_ = 0;
};

}  // namespace ipu_sim
