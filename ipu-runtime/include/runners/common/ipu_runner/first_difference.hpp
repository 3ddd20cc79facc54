#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "ipu_card/card.hpp"
#include "ipu_runner/mismatch.hpp"
#include "ipu_runner/tile_image.hpp"

namespace ipu_runner {

// A range of a logical tile that a check read back, what it must hold and what it
// held; `check` names what it is (mismatch.hpp).
struct ComparedRange {
    std::string_view check;
    std::uint16_t tile;
    std::uint32_t address;
    std::span<const std::uint8_t> expected;
    std::span<const std::uint8_t> actual;
};

// What a check knows once it has found a difference, to say where wrong bytes came
// from: every byte the run expects somewhere (its data and the background around
// it), and every byte the check read.
struct CheckImages {
    TileImage expected;
    TileImage actual;
};

// The first range of `ranges` (in their order) that holds other bytes than it must,
// as a Mismatch whose clue (mismatch_clues.hpp) says where its bytes came from: the
// transfer of `program` that delivered them and its partners (when `program` is
// given), what the bytes around it say of an address bit or a place (reading more
// from `card` when needed), and the other tiles that differ. Nothing when every
// range holds what it must.
std::optional<Mismatch> first_difference(std::span<const ComparedRange> ranges,
                                         const CheckImages& images, ipu_card::Card& card,
                                         const ipu_card::Program* program);

}  // namespace ipu_runner
