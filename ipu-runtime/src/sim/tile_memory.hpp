#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "block_arena.hpp"
#include "ipu_exchange/c600_sram.hpp"

namespace ipu_sim {

using ipu_exchange::c600_tile_sram_bytes;

// What a card's memories hold at power-on, before anything writes them: bytes that
// no program can predict, different from card to card, from memory to memory and
// from place to place. The simulated card draws them from its power-on seed, so
// that a run can be reproduced. `memory` numbers a memory of the card: a physical
// tile's SRAM, or a host buffer (numbered from host_buffer_memory on).
inline constexpr std::uint32_t host_buffer_memory = 1u << 16;
void power_on_bytes(std::uint64_t seed, std::uint32_t memory, std::uint32_t address,
                    std::span<std::uint8_t> out);

// A faulty SRAM: how its address decoder maps each access to a 32-bit word, and
// what its cells keep of the bytes stored there. The fault acts on each aligned
// 32-bit word of an access (or the piece of one at either end) on its own.
class SramFault {
  public:
    virtual ~SramFault() = default;

    // Where the decoder sends the start of an access of `size` bytes (>= 1) at
    // `address`: bytes [address, address + length) land at [to, to + length), for
    // a length of at least the first word's piece and at most `size`. What lands
    // beyond the SRAM is lost to writes and reads back as 0xFF.
    struct Decoded {
        std::uint32_t to;
        std::size_t length;
    };
    virtual Decoded decode(std::uint32_t address, std::size_t size) = 0;

    // Applies the cells' fault to `bytes`, which a write at `address` is about to
    // store, word by word.
    virtual void store(std::uint32_t address, std::span<std::uint8_t> bytes) = 0;

    // Told what a read at `address` returned.
    virtual void loaded(std::uint32_t address, std::span<const std::uint8_t> bytes) = 0;
};

// The SRAM of one tile. Until something writes a part of it, that part holds its
// power-on bytes; the cells are allocated on the first write. Callers check ranges:
// every access must lie within [0, c600_tile_sram_bytes) (asserted, not reported).
//
// With a fault attached, every access passes it: each word through the decoder,
// the bytes of a write through the cells' fault. The cells behind the decoder are
// what raw_read and raw_write see.
class TileMemory {
  public:
    // The unit in which cells are allocated.
    static constexpr std::uint32_t block_bytes = 256;

    // `arena` must hold block_bytes blocks and outlive the memory.
    TileMemory(BlockArena& arena, std::uint64_t power_on_seed, std::uint16_t tile,
               SramFault* fault = nullptr)
        : arena_(&arena), power_on_seed_(power_on_seed), tile_(tile), fault_(fault) {}

    void read(std::uint32_t address, std::span<std::uint8_t> out) const;
    void write(std::uint32_t address, std::span<const std::uint8_t> data);

    // Whether a read of `bytes.size()` bytes at `address` returns `bytes`.
    bool holds(std::uint32_t address, std::span<const std::uint8_t> bytes) const;

    // The cells themselves, bypassing any fault (addresses within the SRAM).
    void raw_read(std::uint32_t address, std::span<std::uint8_t> out) const;
    void raw_write(std::uint32_t address, std::span<const std::uint8_t> data);

  private:
    static constexpr std::uint32_t block_count = c600_tile_sram_bytes / block_bytes;
    static_assert(c600_tile_sram_bytes % block_bytes == 0);

    // The cells of `block`, allocated with what it holds (its power-on bytes, or
    // zeros) when it has none of its own, unless the caller is about to write it
    // whole.
    std::uint8_t* cells_of(std::uint32_t block, bool whole);

    // Writes `data` over the whole of `block`.
    void write_block(std::uint32_t block, const std::uint8_t* data);

    // What `block` holds: its cells, zero_cells while it holds zeros, or null while
    // it holds its power-on bytes.
    const std::uint8_t* held(std::uint32_t block) const {
        return blocks_.empty() ? nullptr : blocks_[block];
    }

    BlockArena* arena_;
    std::uint64_t power_on_seed_;
    std::uint16_t tile_;
    SramFault* fault_;
    std::vector<std::uint8_t*> blocks_;
};

}  // namespace ipu_sim
