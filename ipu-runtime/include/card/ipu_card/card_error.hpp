#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>

namespace ipu_card {

// Why a card refused a request or could not carry it out: one of six variants,
// in this order. A value owns no memory.
class CardError {
  public:
    // A tile number that names no C600 tile (1472 or more).
    struct Tile {
        std::uint16_t tile;
    };
    // A range that does not lie in a tile's SRAM, or a codelet's access outside
    // its declared ranges; the range's first address.
    struct Address {
        std::uint32_t address;
    };
    // A host send of no bytes, or of more than its host buffer holds past its
    // offset; its length.
    struct Length {
        std::uint32_t length;
    };
    // A host send to a host buffer the card never made; the buffer's index.
    struct HostBuffer {
        std::uint32_t index;
    };
    // Two host sends of one superstep that write overlapping bytes of one host
    // buffer.
    struct HostBufferOverlap {};
    // A host packet for this physical tile that reached no tile.
    struct HostPacket {
        std::uint16_t tile;
    };

    using Variant = std::variant<Tile, Address, Length, HostBuffer, HostBufferOverlap, HostPacket>;

    template <typename Alternative>
    requires std::is_constructible_v<Variant, Alternative>
    constexpr CardError(Alternative alternative) : value_(alternative) {}

    const Variant& value() const { return value_; }

    // The one-line debug form: the variant's name and its payload in decimal in
    // parentheses, for example `Tile(1472)` or `HostBufferOverlap`.
    std::string debug() const;

    friend bool operator==(const CardError& left, const CardError& right);

  private:
    Variant value_;
};

std::ostream& operator<<(std::ostream& out, const CardError& error);

}  // namespace ipu_card
