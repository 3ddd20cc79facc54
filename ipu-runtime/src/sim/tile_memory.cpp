#include "ipu_sim/tile_memory.hpp"

#include <algorithm>
#include <cassert>

namespace ipu_sim {
namespace {

constexpr std::uint32_t page_count = c600_tile_sram_bytes / sram_page_bytes;
static_assert(c600_tile_sram_bytes % sram_page_bytes == 0);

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

}  // namespace

void TileMemory::raw_read(std::uint32_t address, std::span<std::uint8_t> out) const {
    assert(address <= c600_tile_sram_bytes && out.size() <= c600_tile_sram_bytes - address);
    std::size_t done = 0;
    while (done < out.size()) {
        const auto at = static_cast<std::uint32_t>(address + done);
        const std::uint32_t offset = at % sram_page_bytes;
        const std::size_t chunk =
            std::min<std::size_t>(sram_page_bytes - offset, out.size() - done);
        const std::uint32_t page = at / sram_page_bytes;
        std::uint8_t* target = out.data() + done;
        if (page < pages_.size() && pages_[page]) {
            std::copy_n(pages_[page]->data() + offset, chunk, target);
        } else {
            std::fill_n(target, chunk, unwritten_sram_fill);
        }
        done += chunk;
    }
}

void TileMemory::raw_write(std::uint32_t address, std::span<const std::uint8_t> data) {
    assert(address <= c600_tile_sram_bytes && data.size() <= c600_tile_sram_bytes - address);
    std::size_t done = 0;
    while (done < data.size()) {
        const auto at = static_cast<std::uint32_t>(address + done);
        const std::uint32_t offset = at % sram_page_bytes;
        const std::size_t chunk =
            std::min<std::size_t>(sram_page_bytes - offset, data.size() - done);
        const std::uint32_t page = at / sram_page_bytes;
        if (pages_.empty()) {
            pages_.resize(page_count);
        }
        if (!pages_[page]) {
            pages_[page] = std::make_unique_for_overwrite<Page>();
            pages_[page]->fill(unwritten_sram_fill);
            ++resident_pages_;
        }
        std::copy_n(data.data() + done, chunk, pages_[page]->data() + offset);
        done += chunk;
    }
}

void TileMemory::read(std::uint32_t address, std::span<std::uint8_t> out) const {
    if (fault_ == nullptr) {
        raw_read(address, out);
        return;
    }
    for_each_word(
        address, out.size(), [&](std::uint32_t at, std::size_t offset, std::size_t length) {
            const std::uint32_t decoded = fault_->decode(at);
            const std::span<std::uint8_t> part = out.subspan(offset, length);
            if (decoded >= c600_tile_sram_bytes || length > c600_tile_sram_bytes - decoded) {
                std::fill(part.begin(), part.end(), std::uint8_t{0xFF});
            } else {
                raw_read(decoded, part);
            }
            fault_->loaded(at, part);
        });
}

void TileMemory::write(std::uint32_t address, std::span<const std::uint8_t> data) {
    if (fault_ == nullptr) {
        raw_write(address, data);
        return;
    }
    for_each_word(
        address, data.size(), [&](std::uint32_t at, std::size_t offset, std::size_t length) {
            std::array<std::uint8_t, 4> word{};
            const std::span<std::uint8_t> part(word.data(), length);
            const auto piece = data.subspan(offset, length);
            std::copy(piece.begin(), piece.end(), part.begin());
            fault_->store(at, part);
            const std::uint32_t decoded = fault_->decode(at);
            if (decoded < c600_tile_sram_bytes && length <= c600_tile_sram_bytes - decoded) {
                raw_write(decoded, part);
            }
        });
}

std::size_t TileMemory::resident_bytes() const {
    return resident_pages_ * sram_page_bytes;
}

}  // namespace ipu_sim
