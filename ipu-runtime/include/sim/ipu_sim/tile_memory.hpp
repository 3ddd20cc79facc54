#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ipu_exchange/c600_sram.hpp"

namespace ipu_sim {

using ipu_exchange::c600_tile_sram_bytes;

// The value every byte of tile SRAM reads as until something writes it. Not zero,
// so that a lost write cannot pass for a written zero.
inline constexpr std::uint8_t unwritten_sram_fill = 0xA5;

// Size of the unit in which tile SRAM is allocated.
inline constexpr std::uint32_t sram_page_bytes = 4096;

// A faulty SRAM: how its address decoder maps each access to a 32-bit word, and
// what its cells keep of the bytes stored there. Every access is split at word
// boundaries, and each piece passes the fault.
class SramFault {
  public:
    virtual ~SramFault() = default;

    // The address the decoder selects for an access at `address`; it may lie
    // beyond the SRAM, where writes are lost and reads return 0xFF.
    virtual std::uint32_t decode(std::uint32_t address) = 0;

    // Applies the cells' fault to `bytes`, which a write of the requested address
    // `address` is about to store.
    virtual void store(std::uint32_t address, std::span<std::uint8_t> bytes) = 0;

    // Told what a read of the requested address `address` returned.
    virtual void loaded(std::uint32_t address, std::span<const std::uint8_t> bytes) = 0;
};

// The SRAM of one tile, allocated page by page on first write. Reads of pages never
// written return unwritten_sram_fill without allocating. Callers check ranges: every
// access must lie within [0, c600_tile_sram_bytes) (asserted, not reported).
//
// With a fault attached, every access goes word by word through it: the sound
// cells behind the decoder are what raw_read and raw_write see.
class TileMemory {
  public:
    explicit TileMemory(SramFault* fault = nullptr) : fault_(fault) {}

    void read(std::uint32_t address, std::span<std::uint8_t> out) const;
    void write(std::uint32_t address, std::span<const std::uint8_t> data);

    // The cells themselves, bypassing any fault (addresses within the SRAM).
    void raw_read(std::uint32_t address, std::span<std::uint8_t> out) const;
    void raw_write(std::uint32_t address, std::span<const std::uint8_t> data);

    // Bytes of SRAM this tile has allocated so far (a multiple of sram_page_bytes).
    std::size_t resident_bytes() const;

  private:
    using Page = std::array<std::uint8_t, sram_page_bytes>;

    SramFault* fault_;
    std::vector<std::unique_ptr<Page>> pages_;
    std::size_t resident_pages_ = 0;
};

}  // namespace ipu_sim
