#pragma once

#include <cstdint>
#include <expected>

#include "card_types.hpp"
#include "ipu_exchange/c600_sram.hpp"
#include "ipu_exchange/topology.hpp"

namespace ipu_sim {

// The checks every request to the card starts with.

// Tile(tile) unless `tile` is a C600 physical tile.
inline std::expected<void, CardError> check_tile(std::uint16_t tile) {
    if (tile >= ipu_exchange::c600_tile_count) {
        return std::unexpected(CardError::Tile{tile});
    }
    return {};
}

// Address(address) unless the `length` bytes from `address` on lie in a tile's SRAM.
inline std::expected<void, CardError> check_sram_range(std::uint32_t address,
                                                       std::uint64_t length) {
    if (!ipu_exchange::check_c600_sram_range(address, length)) {
        return std::unexpected(CardError::Address{address});
    }
    return {};
}

}  // namespace ipu_sim
