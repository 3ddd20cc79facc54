#include "tile_memory.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <optional>

#include "ipu_random/scenario_generator.hpp"

namespace ipu_sim {
namespace {

// One step of the project's generator from `state`: a hash of it in which every
// bit of the state reaches every bit of the result.
std::uint64_t scramble(std::uint64_t state) {
    return ipu_random::ScenarioGenerator::from_seed(state).next_u64();
}

// Calls visit(address, offset, length) for each piece of [address, address + size)
// that lies within one aligned 32-bit word, in address order.
template <typename Visit>
void for_each_word(std::uint32_t address, std::size_t size, Visit visit) {
    std::size_t offset = 0;
    while (offset < size) {
        const auto at = static_cast<std::uint32_t>(address + offset);
        const std::size_t length = std::min<std::size_t>(4 - at % 4, size - offset);
        visit(at, offset, length);
        offset += length;
    }
}

// Passes [address, address + size) through the decoder and calls
// visit(decoded, offset, length) for each run of it that lands in one piece:
// decoded is where the run lands in the SRAM, or nullopt for a run that lands
// beyond it.
template <typename Visit>
void for_each_decoded_run(SramFault& fault, std::uint32_t address, std::size_t size, Visit visit) {
    std::size_t done = 0;
    while (done < size) {
        const auto [to, length] =
            fault.decode(static_cast<std::uint32_t>(address + done), size - done);
        const std::size_t inside = to >= c600_tile_sram_bytes
                                       ? 0
                                       : std::min<std::size_t>(length, c600_tile_sram_bytes - to);
        if (inside > 0) {
            visit(std::optional(to), done, inside);
        }
        if (inside < length) {
            visit(std::optional<std::uint32_t>(), done + inside, length - inside);
        }
        done += length;
    }
}

// A faulty access is taken in pieces of this many bytes, aligned in the SRAM.
constexpr std::size_t faulty_piece_bytes = 4096;

// What every block that holds nothing but zeros points to; never written, since
// cells_of gives such a block cells of its own first.
std::array<std::uint8_t, TileMemory::block_bytes> zero_cells{};

}  // namespace

void power_on_bytes(std::uint64_t seed, std::uint32_t memory, std::uint32_t address,
                    std::span<std::uint8_t> out) {
    const std::uint64_t key =
        scramble(seed ^ (std::uint64_t{memory} << 40) ^ 0x6a09e667f3bcc909ull);
    // Byte k of the 8-byte word at address 8w is byte k, little-endian, of word_at(w).
    const auto word_at = [key](std::uint64_t word) { return scramble(key ^ word); };
    std::uint64_t at = address;
    std::size_t done = 0;
    for (; done < out.size() && at % 8 != 0; ++done, ++at) {
        out[done] = static_cast<std::uint8_t>(word_at(at / 8) >> (8 * (at % 8)));
    }
    for (; out.size() - done >= 8; done += 8, at += 8) {
        const std::uint64_t word = word_at(at / 8);
        std::memcpy(out.data() + done, &word, 8);
    }
    if (done < out.size()) {
        const std::uint64_t word = word_at(at / 8);
        std::memcpy(out.data() + done, &word, out.size() - done);
    }
}

std::uint8_t* TileMemory::cells_of(std::uint32_t block, bool whole) {
    if (blocks_.empty()) {
        blocks_.resize(block_count, nullptr);
    }
    const std::uint8_t* const was = blocks_[block];
    if (was != nullptr && was != zero_cells.data()) {
        return blocks_[block];
    }
    std::uint8_t* const cells = arena_->allocate();
    if (!whole && was == nullptr) {
        power_on_bytes(power_on_seed_, tile_, block * block_bytes, {cells, block_bytes});
    } else if (!whole) {
        std::memset(cells, 0, block_bytes);
    }
    return blocks_[block] = cells;
}

void TileMemory::write_block(std::uint32_t block, const std::uint8_t* data) {
    if (std::memcmp(data, zero_cells.data(), block_bytes) != 0) {
        std::memcpy(cells_of(block, true), data, block_bytes);
        return;
    }
    if (blocks_.empty()) {
        blocks_.resize(block_count, nullptr);
    }
    if (blocks_[block] != nullptr && blocks_[block] != zero_cells.data()) {
        arena_->release(blocks_[block]);
    }
    blocks_[block] = zero_cells.data();
}

// Copies runs of blocks at once while their cells lie one after another, as they
// do where a tile was written in order.
void TileMemory::raw_read(std::uint32_t address, std::span<std::uint8_t> out) const {
    assert(address <= c600_tile_sram_bytes && out.size() <= c600_tile_sram_bytes - address);
    std::size_t done = 0;
    while (done < out.size()) {
        const auto at = static_cast<std::uint32_t>(address + done);
        std::uint32_t block = at / block_bytes;
        const std::uint8_t* const cells = held(block);
        std::size_t length =
            std::min<std::size_t>(block_bytes - at % block_bytes, out.size() - done);
        while (done + length < out.size() &&
               (cells == nullptr ? held(block + 1) == nullptr
                                 : held(block + 1) == held(block) + block_bytes)) {
            ++block;
            length += std::min<std::size_t>(block_bytes, out.size() - done - length);
        }
        if (cells == nullptr) {
            power_on_bytes(power_on_seed_, tile_, at, out.subspan(done, length));
        } else {
            std::memcpy(out.data() + done, cells + at % block_bytes, length);
        }
        done += length;
    }
}

void TileMemory::raw_write(std::uint32_t address, std::span<const std::uint8_t> data) {
    assert(address <= c600_tile_sram_bytes && data.size() <= c600_tile_sram_bytes - address);
    std::size_t done = 0;
    while (done < data.size()) {
        const auto at = static_cast<std::uint32_t>(address + done);
        const std::uint32_t block = at / block_bytes;
        const std::size_t length =
            std::min<std::size_t>(block_bytes - at % block_bytes, data.size() - done);
        if (length == block_bytes) {
            write_block(block, data.data() + done);
        } else {
            std::memcpy(cells_of(block, false) + at % block_bytes, data.data() + done, length);
        }
        done += length;
    }
}

void TileMemory::read(std::uint32_t address, std::span<std::uint8_t> out) const {
    if (fault_ == nullptr) {
        raw_read(address, out);
        return;
    }
    for_each_decoded_run(
        *fault_, address, out.size(),
        [&](std::optional<std::uint32_t> decoded, std::size_t offset, std::size_t length) {
            const std::span<std::uint8_t> part = out.subspan(offset, length);
            if (decoded) {
                raw_read(*decoded, part);
            } else {
                std::fill(part.begin(), part.end(), std::uint8_t{0xFF});
            }
        });
    fault_->loaded(address, out);
}

bool TileMemory::holds(std::uint32_t address, std::span<const std::uint8_t> bytes) const {
    std::vector<std::uint8_t> held(bytes.size());
    read(address, held);
    return std::equal(held.begin(), held.end(), bytes.begin());
}

void TileMemory::write(std::uint32_t address, std::span<const std::uint8_t> data) {
    if (fault_ == nullptr) {
        raw_write(address, data);
        return;
    }
    std::array<std::uint8_t, faulty_piece_bytes> stored{};
    std::size_t done = 0;
    while (done < data.size()) {
        const auto at = static_cast<std::uint32_t>(address + done);
        const std::size_t length =
            std::min(faulty_piece_bytes - at % faulty_piece_bytes, data.size() - done);
        const std::span<std::uint8_t> piece(stored.data(), length);
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(done), length, piece.begin());
        fault_->store(at, piece);
        for_each_decoded_run(
            *fault_, at, length,
            [&](std::optional<std::uint32_t> decoded, std::size_t offset, std::size_t run_length) {
                if (decoded) {
                    raw_write(*decoded, piece.subspan(offset, run_length));
                }
            });
        done += length;
    }
}

}  // namespace ipu_sim
