#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ipu_sim/fault.hpp"

namespace ipu_fault_coverage {

// A value of a host route field, as a first-difference line shows it in a tile's
// route ("row 5", "column 61", "lane 1").
struct RouteValue {
    ipu_sim::RouteField field;
    std::uint32_t value;
};

// Where a fault is tied to, as far as a first-difference line can name it: the one
// physical tile its events are restricted to (`tile=N`), the one SRAM address bit
// an address decoder's fault acts on, the one byte of SRAM a cell's fault sits in
// (`address=N`), and the one route field value a route fault acts on (`value=N`).
// (A wrap at 2^N moves an address by all its bits from N up, so it is tied to no
// one bit.)
struct FaultPlace {
    std::optional<std::uint16_t> tile;
    std::optional<std::uint32_t> address_bit;
    std::optional<std::uint32_t> address{};
    std::optional<RouteValue> route_value{};

    bool tied() const { return tile || address_bit || address || route_value; }
};

FaultPlace place_of(const ipu_sim::FaultSpec& fault);

// Whether `line` names everything `place` is tied to: the tile as "physical N",
// the bit as "address bit N", the byte as "address 0xN" and the route value as
// "row N", "column N" or "lane N" (each number whole, not the start of a longer
// one).
bool names_place(std::string_view line, const FaultPlace& place);

// Whether `line` shows the bits that differ as exactly bit `bit` of a byte
// ("(bits 0x08)" for bit 3).
bool names_data_bit(std::string_view line, std::uint32_t bit);

}  // namespace ipu_fault_coverage
