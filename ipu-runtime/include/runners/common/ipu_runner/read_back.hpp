#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ipu_card/program.hpp"
#include "ipu_runner/mismatch.hpp"
#include "ipu_runner/tile_io.hpp"
#include "ipu_sim/device.hpp"

namespace ipu_runner {

// Bytes of the tiles that a check read back from the device, and what each range
// of them must hold, in the order the check compares them.
struct ReadBack {
    // What a range is, and so what it must hold.
    enum class Kind : std::uint8_t {
        data,       // the bytes of its source
        guard,      // the sentinel pattern of its tile (watched_memory.hpp)
        alias,      // the same
        untouched,  // ipu_sim::unwritten_sram_fill throughout
        unwritten,  // the same
    };

    // One range compared on its own.
    struct Checked {
        std::uint32_t offset;  // of its bytes in `actual`
        std::uint32_t address;
        std::uint32_t length;
        std::uint32_t source;  // for data: its index in `sources`
        std::uint16_t tile;    // logical
        Kind kind;
    };

    // Bytes of one tile read at once, from `offset` in `actual` on.
    struct Region {
        std::uint16_t tile;
        std::uint32_t address;
        std::size_t offset;
        std::size_t length;
    };

    // What the data ranges must hold, named by what they are.
    std::vector<const TileExpectation*> sources;
    std::vector<std::uint8_t> actual;
    std::vector<Region> regions;
    std::vector<Checked> checked;

    // What `range` is, for a mismatch line: its source's check, or "guard beside
    // written data", "address-alias sentinel", "never-written address alias" or
    // "SRAM the run never wrote".
    std::string_view name(const Checked& range) const;

    // Writes what `range` must hold into `out`, `range.length` bytes long.
    void fill_expected(const Checked& range, std::span<std::uint8_t> out) const;

    // The bytes read of `range`.
    std::span<const std::uint8_t> actual_of(const Checked& range) const;
};

// The first range of `read` (in its order) that holds other bytes than it must, as
// a Mismatch whose clue (mismatch_clues.hpp) says where its bytes came from: the
// transfer of `program` that delivered them and its partners (when `program` is
// given), what the bytes around it say of an address bit or a place (reading more
// from `device` when needed), and the other tiles that differ. Nothing when every
// range holds what it must.
std::optional<Mismatch> first_difference(const ReadBack& read, ipu_sim::Device& device,
                                         const ipu_card::Program* program);

}  // namespace ipu_runner
