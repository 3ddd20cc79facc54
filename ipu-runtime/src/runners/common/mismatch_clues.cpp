#include "ipu_runner/mismatch_clues.hpp"

#include <algorithm>

#include "ipu_exchange/c600_sram.hpp"
#include "ipu_runner/address_aliases.hpp"
#include "ipu_runner/tile_place.hpp"
#include "ipu_sim/tile_memory.hpp"
#include "ipu_text/hex_text.hpp"

namespace ipu_runner {
namespace {

constexpr std::uint32_t word_bytes = 4;

bool all_alike(std::span<const std::uint8_t> bytes) {
    return std::adjacent_find(bytes.begin(), bytes.end(), std::not_equal_to<>()) == bytes.end();
}

// The bytes expected from `place` on, `length` of them, when all are known.
std::optional<std::vector<std::uint8_t>> expected_bytes(const ExpectedImage& expected,
                                                        TileAddress place, std::size_t length) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t i = 0; i < length; ++i) {
        const auto byte = expected.at({place.tile, place.address + i});
        if (!byte) {
            return std::nullopt;
        }
        bytes.push_back(*byte);
    }
    return bytes;
}

// Each address with one alias bit flipped that still lies in SRAM, with its bit.
template <typename Visit>
std::optional<std::string> for_each_flipped(std::uint32_t address, std::uint32_t length,
                                            Visit visit) {
    for (unsigned bit = lowest_alias_bit; bit <= highest_alias_bit; ++bit) {
        const std::uint32_t flipped = address ^ (std::uint32_t{1} << bit);
        if (std::uint64_t{flipped} + length > ipu_exchange::c600_tile_sram_bytes) {
            continue;
        }
        if (auto clue = visit(flipped, bit)) {
            return clue;
        }
    }
    return std::nullopt;
}

std::string bit_text(unsigned bit) {
    return " (address bit " + std::to_string(bit) + ")";
}

}  // namespace

std::optional<std::string> delivery_clue(const ipu_sim::Program& program, std::uint16_t physical,
                                         std::uint32_t address) {
    std::optional<std::string> clue;
    for (std::size_t step = 0; step < program.supersteps.size(); ++step) {
        for (const auto& timed : program.supersteps[step].exchange.transfers()) {
            const auto& transfer = timed.transfer;
            for (const auto& receiver : transfer.receivers) {
                if (receiver.tile != physical || address < receiver.address ||
                    address - receiver.address >= transfer.length) {
                    continue;
                }
                clue = "received in superstep " + std::to_string(step) + " from " +
                       physical_tile_place(transfer.sender) + " address " +
                       ipu_text::hex_text(transfer.source_address + (address - receiver.address));
            }
        }
    }
    return clue;
}

std::optional<std::string> address_clue(TileAddress window, std::span<const std::uint8_t> actual,
                                        const ExpectedImage& expected, const TileReader& read) {
    const std::span<const std::uint8_t> word =
        actual.first(std::min<std::size_t>(actual.size(), word_bytes));
    if (word.size() == word_bytes && !all_alike(word)) {
        auto misplaced = for_each_flipped(
            window.address, word_bytes,
            [&](std::uint32_t flipped, unsigned bit) -> std::optional<std::string> {
                const auto there = expected_bytes(expected, {window.tile, flipped}, word_bytes);
                if (!there || !std::ranges::equal(*there, word)) {
                    return std::nullopt;
                }
                return "these bytes belong at address " + ipu_text::hex_text(flipped) +
                       bit_text(bit);
            });
        if (misplaced) {
            return misplaced;
        }
    }
    const auto meant = expected_bytes(expected, window, word_bytes);
    if (meant && !all_alike(*meant)) {
        auto moved = for_each_flipped(
            window.address, word_bytes,
            [&](std::uint32_t flipped, unsigned bit) -> std::optional<std::string> {
                const auto there = read({window.tile, flipped}, word_bytes);
                if (!there || *there != *meant) {
                    return std::nullopt;
                }
                return "the bytes meant for it are at address " + ipu_text::hex_text(flipped) +
                       bit_text(bit);
            });
        if (moved) {
            return moved;
        }
    }
    if (actual.size() >= word_bytes && !all_alike(actual)) {
        if (const auto home = expected.find(actual)) {
            std::string clue = "these bytes belong ";
            if (home->tile != window.tile) {
                clue += "on " + tile_place(home->tile) + " ";
            }
            return clue + "at address " + ipu_text::hex_text(home->address);
        }
    }
    if (!actual.empty() && all_alike(actual) && actual.front() == ipu_sim::unwritten_sram_fill) {
        return "it reads as never-written SRAM";
    }
    return std::nullopt;
}

std::string other_tiles_clue(std::span<const std::uint16_t> tiles) {
    constexpr std::size_t listed = 3;
    std::string clue = std::to_string(tiles.size()) +
                       (tiles.size() == 1 ? " more tile differs" : " more tiles differ");
    if (tiles.size() > listed) {
        return clue;
    }
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        clue += (i == 0 ? ": " : (i + 1 == tiles.size() ? " and " : ", ")) + tile_place(tiles[i]);
    }
    return clue;
}

}  // namespace ipu_runner
