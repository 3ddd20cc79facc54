#pragma once

#include <cstdint>
#include <expected>

#include "ipu_card/card_error.hpp"

namespace ipu_card {

// The route fields of a host packet, taken from the bits of a physical tile number:
// row = bits 6-10, column = bits 0 and 2-5 (the C600 column, 0, 1, 4, 5, ... 61;
// bit 1 always clear), lane = bit 1. Bits 11-15 carry no field.
struct TileRoute {
    std::uint8_t row;
    std::uint8_t column;
    std::uint8_t lane;

    friend bool operator==(const TileRoute&, const TileRoute&) = default;
};

// The route of a physical tile; Tile(n) when n is not a C600 physical tile.
std::expected<TileRoute, CardError> route_to_tile(std::uint16_t physical);

}  // namespace ipu_card
