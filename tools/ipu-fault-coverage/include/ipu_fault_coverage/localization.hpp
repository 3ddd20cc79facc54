#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ipu_sim/fault.hpp"

namespace ipu_fault_coverage {

// Where a fault is tied to, as far as a first-difference line can name it: the one
// physical tile its events are restricted to (`tile=N`), and the one SRAM address
// bit an address decoder's fault acts on. (A wrap at 2^N moves an address by all
// its bits from N up, so it is tied to no one bit.)
struct FaultPlace {
    std::optional<std::uint16_t> tile;
    std::optional<std::uint32_t> address_bit;

    bool tied() const { return tile || address_bit; }
};

FaultPlace place_of(const ipu_sim::FaultSpec& fault);

// Whether `line` names everything `place` is tied to: the tile as "physical N" and
// the bit as "address bit N" (each number whole, not the start of a longer one).
bool names_place(std::string_view line, const FaultPlace& place);

}  // namespace ipu_fault_coverage
