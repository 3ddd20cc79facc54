#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ipu_runner/mismatch.hpp"
#include "ipu_sim/device.hpp"
#include "ipu_sim/program.hpp"

namespace ipu_runner {

// Bytes of the tiles that a check read back from the device, and what each range
// of them must hold, in the order the check compares them.
struct ReadBack {
    // What a range must hold.
    enum class Expect {
        bytes,      // `bytes`, given
        sentinel,   // the sentinel pattern of its tile and addresses (watched_memory.hpp)
        unwritten,  // ipu_sim::unwritten_sram_fill throughout
    };

    // One range compared on its own, named by what it is.
    struct Checked {
        std::string_view check;
        std::uint16_t tile;  // logical
        std::uint32_t address;
        std::uint32_t length;
        std::size_t offset;  // of its bytes in `actual`
        Expect expect;
        std::span<const std::uint8_t> bytes;  // for Expect::bytes

        // Writes what the range must hold into `out`, `length` bytes long.
        void fill_expected(std::span<std::uint8_t> out) const;
    };

    // Bytes of one tile read at once, from `offset` in `actual` on.
    struct Region {
        std::uint16_t tile;
        std::uint32_t address;
        std::size_t offset;
        std::size_t length;
    };

    std::vector<std::uint8_t> actual;
    std::vector<Region> regions;
    std::vector<Checked> checked;
};

// The first range of `read` (in its order) that holds other bytes than it must, as
// a Mismatch whose clue (mismatch_clues.hpp) says where its bytes came from: the
// transfer of `program` that delivered them and its partners (when `program` is
// given), what the bytes around it say of an address bit or a place (reading more
// from `device` when needed), and the other tiles that differ. Nothing when every
// range holds what it must.
std::optional<Mismatch> first_difference(const ReadBack& read, ipu_sim::Device& device,
                                         const ipu_sim::Program* program);

}  // namespace ipu_runner
