#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ipu_runner {

// The first byte of a result that differs from its reference. `tile` is the
// logical tile the byte belongs to and `address` its address in that tile's
// SRAM; `check` names what was being checked (for example "D2H of the relay").
// A runner reports it with line() and exits with status 1.
struct Mismatch {
    std::string check;
    std::uint16_t tile;
    std::uint32_t address;
    std::uint8_t expected;
    std::uint8_t actual;
    // What the runner worked out of where the wrong byte came from
    // (mismatch_clues.hpp); empty when nothing.
    std::string clue{};

    // One line that says where: the logical tile, its physical number and the
    // host route fields of that number, the address, both values and the bits
    // that differ, then the clue after "; ", for example `D2H: first mismatch at
    // tile 1471 (physical 63, row 0 column 61 lane 1), address 0x2000: expected
    // 0x5a, actual 0xa5 (bits 0xff); it holds the background put there before the
    // work`. A tile with no physical number is shown without route fields.
    std::string line() const;
};

// Compares `actual` with `expected` byte for byte; both describe the bytes of
// `tile` from `address` on and must be equally long. Returns the first
// difference, or nothing when they agree.
std::optional<Mismatch> first_mismatch(std::string check, std::uint16_t tile, std::uint32_t address,
                                       std::span<const std::uint8_t> expected,
                                       std::span<const std::uint8_t> actual);

}  // namespace ipu_runner
