#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "ipu_sim/fault.hpp"

namespace ipu_fault_coverage {

// The ways a card fails singly that the tool draws uniformly over the card, not
// over what the suite's runs happen to touch: what it finds of them says how much
// of a card the suite covers.
enum class DefectKind : std::uint8_t {
    // One SRAM cell stuck at 0 or at 1: its tile, byte address, bit and value
    // uniform over the whole chip.
    sram_cell,
    // One tile's exchange port passing one data bit stuck, on what the tile sends
    // or on what it receives.
    exchange_port,
    // One tile's 32-bit integer unit writing one bit of its results stuck.
    integer_unit,
    // One value of one host route field read with one bit flipped, on the way to
    // the tiles or back: every packet for a tile whose field holds that value
    // goes astray.
    host_route_value,
};

// "stuck SRAM cell", "exchange port of one tile", "32-bit integer unit of one tile",
// "host route field value".
std::string_view defect_name(DefectKind kind);

// A defect as the device injects it.
struct CardDefect {
    DefectKind kind;
    ipu_sim::FaultSpec fault;

    friend bool operator==(const CardDefect&, const CardDefect&) = default;
};

// `count` defects of each kind, kind after kind in declaration order, drawn by a
// generator seeded with `seed`: the same seed and count always give the same
// defects. The route values drawn are those that C600 tiles' routes hold.
std::vector<CardDefect> draw_defects(std::uint32_t count, std::uint64_t seed);

}  // namespace ipu_fault_coverage
