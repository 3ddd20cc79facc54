/*
 * Checks every word of each tile's SRAM with a march that runs as a codelet on that tile, then
 * reads a four-word report from address 0 of each tile. The march writes a distinct word at each
 * address, checks it and writes its complement, checks that and zeroes the SRAM, counting wrong
 * words and recording the first. march_sram flags each tile whose report is not clean and has
 * march_failure explain the first of them, naming the rest. The codelet's fill and check must
 * produce exactly expected_word, since the host judges the report against it.
 */
#include "ipu_runner/sram_march.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "ipu_exchange/c600_sram.hpp"
#include "ipu_runner/address_aliases.hpp"
#include "ipu_runner/mismatch.hpp"
#include "ipu_runner/mismatch_clues.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_runner/tile_place.hpp"
#include "ipu_runner/tile_reports.hpp"
#include "ipu_text/hex_text.hpp"
#include "ipu_try/try.hpp"

namespace ipu_runner {
namespace {

constexpr std::uint32_t sram_bytes = ipu_exchange::c600_tile_sram_bytes;
// A chunk is 64 KiB, the size of the buffer each sweep reads and writes through.
constexpr std::uint32_t chunk_words = 16 * 1024;
constexpr std::uint32_t march_multiplier = 0x9e3779b1u;
// Adjacent words are 4 bytes apart, so the product address * march_multiplier grows by this step
// per word, wrapping like the product in march_word.
constexpr std::uint32_t word_step = 4 * march_multiplier;
// Words handled together; chunks and the SRAM hold whole groups.
constexpr std::uint32_t group_words = 16;
// Since chunks start on multiples of 64 bytes, every chunk, including the short last one, holds
// whole groups, and the group loops stay inside the span.
static_assert(chunk_words % group_words == 0 && sram_bytes % (4 * group_words) == 0);
// How far each word of a group is from the group's first, in products.
constexpr std::array<std::uint32_t, group_words> group_steps = [] {
    std::array<std::uint32_t, group_words> steps{};
    for (std::uint32_t k = 0; k < group_words; ++k) {
        steps[k] = k * word_step;
    }
    return steps;
}();

// What a march found on one tile.
struct MarchReport {
    // The low 16 bits of the report's first word; pass is held in the high 16 bits.
    std::uint32_t physical;
    std::uint32_t pass;  // 0: every word right; 1: the words; 2: their complements
    std::uint32_t wrong_words;
    std::uint32_t first_wrong;
    std::uint32_t held;
};

// Little-endian word `index`; `bytes` must hold at least 4 * index + 4 bytes.
std::uint32_t word_of(std::span<const std::uint8_t> bytes, std::size_t index) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        value |= std::uint32_t{bytes[4 * index + k]} << (8 * k);
    }
    return value;
}

MarchReport read_report(std::span<const std::uint8_t> report) {
    return {word_of(report, 0) & 0xffffu, word_of(report, 0) >> 16, word_of(report, 1),
            word_of(report, 2), word_of(report, 3)};
}

// The word the march expects at `address` in `pass`.
std::uint32_t expected_word(std::uint16_t tile, std::uint32_t address, std::uint32_t pass) {
    const std::uint32_t word = march_word(tile, address);
    return pass == 2 ? ~word : word;
}

// One tile's march, as the codelet runs it.
class March {
  public:
    March(ipu_card::TileView& view, std::uint16_t tile) : view_(view), tile_(tile) {}

    // Every chunk is written before any chunk is checked, so a write that lands at another address
    // shows up in the next sweep.
    void run() {
        for_each_chunk([&](std::uint32_t address, std::span<std::uint32_t> words) {
            fill(address, words, 1);
            view_.write(address, std::span<const std::uint32_t>(words));
        });
        for_each_chunk([&](std::uint32_t address, std::span<std::uint32_t> words) {
            check(address, words, 1);
            fill(address, words, 2);
            view_.write(address, std::span<const std::uint32_t>(words));
        });
        for_each_chunk([&](std::uint32_t address, std::span<std::uint32_t> words) {
            check(address, words, 2);
            std::ranges::fill(words, 0u);
            view_.write(address, std::span<const std::uint32_t>(words));
        });
        // Written after the zeroing sweep, over the zeros at address 0; pass_ stays 0 when no word
        // was wrong.
        const std::uint32_t report[] = {physical_tile(tile_) | pass_ << 16, wrong_, first_wrong_,
                                        held_};
        view_.write(0, std::span<const std::uint32_t>(report));
    }

  private:
    template <typename Visit>
    void for_each_chunk(Visit visit) {
        for (std::uint32_t address = 0; address < sram_bytes; address += chunk_words * 4) {
            const std::uint32_t words = std::min(chunk_words, (sram_bytes - address) / 4);
            visit(address, std::span(buffer_).first(words));
        }
    }

    // A word is its address times march_multiplier, XORed with what the word at
    // address 0 holds, so that the product grows by one step from word to word.
    // Both loops take the words a group at a time, which lets the compiler take a
    // group in a few vector instructions.
    void fill(std::uint32_t address, std::span<std::uint32_t> words, std::uint32_t pass) const {
        // march_word at address 0 is just the tile term, so XORing address * march_multiplier with
        // at_zero gives march_word, and in pass 2 its complement, since ~x ^ y equals ~(x ^ y).
        const std::uint32_t at_zero = expected_word(tile_, 0, pass);
        std::uint32_t product = address * march_multiplier;
        for (std::size_t group = 0; group < words.size(); group += group_words) {
            for (std::uint32_t k = 0; k < group_words; ++k) {
                words[group + k] = (product + group_steps[k]) ^ at_zero;
            }
            // Sixteen words span 64 bytes of addresses.
            product += group_words * word_step;
        }
    }

    void check(std::uint32_t address, std::span<std::uint32_t> words, std::uint32_t pass) {
        view_.read(address, words);
        const std::uint32_t at_zero = expected_word(tile_, 0, pass);
        std::uint32_t product = address * march_multiplier;
        // ORing all differences confirms a clean chunk without a compare per word.
        std::uint32_t differs = 0;
        for (std::size_t group = 0; group < words.size(); group += group_words) {
            for (std::uint32_t k = 0; k < group_words; ++k) {
                differs |= words[group + k] ^ (product + group_steps[k]) ^ at_zero;
            }
            product += group_words * word_step;
        }
        if (differs == 0) {
            return;
        }
        // Only a chunk with a difference is rescanned word by word, to count each wrong word.
        for (std::uint32_t i = 0; i < words.size(); ++i) {
            const std::uint32_t meant = expected_word(tile_, address + 4 * i, pass);
            // wrong_++ == 0 holds only for the march's very first wrong word, so later chunks and
            // passes never replace the recorded pass, address and value.
            if (words[i] != meant && wrong_++ == 0) {
                pass_ = pass;
                first_wrong_ = address + 4 * i;
                held_ = words[i];
            }
        }
    }

    ipu_card::TileView& view_;
    std::uint16_t tile_;
    // One buffer serves every chunk of all three sweeps.
    std::vector<std::uint32_t> buffer_ = std::vector<std::uint32_t>(chunk_words);
    std::uint32_t pass_ = 0;
    std::uint32_t wrong_ = 0;
    std::uint32_t first_wrong_ = 0;
    std::uint32_t held_ = 0;
};

ReportingCodelet march_codelet(std::uint16_t tile) {
    return {
        .codelet =
            {
                .kernel = "march_sram",
                .tile = physical_tile(tile),
                .inputs = {},
                .outputs = {{0, sram_bytes}},
                .cost_class = ipu_card::CostClass::Copy,
                .work = 4 * std::uint64_t{sram_bytes},
                .body = [tile](ipu_card::TileView& view) { March(view, tile).run(); },
            },
        .tile = tile,
        .report_address = 0,
    };
}

// The line of a tile whose march did not come back clean.
RunnerFailure march_failure(std::uint16_t tile, const MarchReport& report,
                            std::span<const std::uint16_t> others) {
    // A report with another tile, a pass outside 1 and 2, no wrong words, or an unaligned or
    // out-of-range address is described as senseless instead of being read.
    if (report.physical != physical_tile(tile) || report.pass == 0 || report.pass > 2 ||
        report.wrong_words == 0 || report.first_wrong % 4 != 0 ||
        report.first_wrong >= sram_bytes) {
        return RunnerFailure(ExitStatus::failed, "SRAM march: " + tile_place(tile) +
                                                     " sent a report that makes no sense");
    }
    const std::uint32_t expected = expected_word(tile, report.first_wrong, report.pass);
    std::uint8_t meant[4];
    std::uint8_t held[4];
    // Both words go to first_mismatch as four bytes in memory order.
    std::memcpy(meant, &expected, 4);
    std::memcpy(held, &report.held, 4);
    Mismatch mismatch =
        *first_mismatch(report.pass == 1 ? "SRAM march, words" : "SRAM march, complements", tile,
                        report.first_wrong, meant, held);
    std::vector<std::string> clues{std::to_string(report.wrong_words) +
                                   (report.wrong_words == 1 ? " word" : " words") +
                                   " read back wrong"};
    // Flips one alias bit of the first wrong address at a time. expected_word is one to one per
    // tile and pass, so at most one address expects the held word; if bit 10 is in range, a word
    // at 0x4400 that holds what 0x4000 expects yields address bit 10.
    for (unsigned bit = lowest_alias_bit; bit <= highest_alias_bit; ++bit) {
        const std::uint32_t flipped = report.first_wrong ^ (std::uint32_t{1} << bit);
        if (flipped < sram_bytes && expected_word(tile, flipped, report.pass) == report.held) {
            clues.push_back("these bytes belong at address " + ipu_text::hex_text(flipped) +
                            " (address bit " + std::to_string(bit) + ")");
            break;
        }
    }
    if (!others.empty()) {
        clues.push_back(other_tiles_clue(others));
    }
    for (const std::string& clue : clues) {
        mismatch.clue += (mismatch.clue.empty() ? "" : "; ") + clue;
    }
    return mismatch;
}

}  // namespace

// The tile multiplier is odd as well, so one address expects different words on different tiles.
std::uint32_t march_word(std::uint16_t tile, std::uint32_t address) {
    // Multiplying by an odd number maps addresses one to one, so no two words of a
    // tile are alike.
    return (address * march_multiplier) ^ (std::uint32_t{tile} * 0x85ebca6bu) ^ 0xc2b2ae35u;
}

DeviceStep march_sram(ipu_card::Card& card, std::span<const std::uint16_t> tiles) {
    std::vector<ReportingCodelet> marches;
    for (const std::uint16_t tile : tiles) {
        marches.push_back(march_codelet(tile));
    }
    // Tile i's report lies at i * report_bytes; a failed gather returns at once.
    const auto reports =
        gather_reports(card, std::move(marches), "march the SRAM", "the SRAM march");
    IPU_TRY(reports);
    std::vector<std::size_t> wrong;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const MarchReport report =
            read_report(std::span(*reports).subspan(i * report_bytes, report_bytes));
        // A wrong physical number also flags the tile, so a report from another tile never passes.
        if (report.physical != physical_tile(tiles[i]) || report.pass != 0 ||
            report.wrong_words != 0) {
            wrong.push_back(i);
        }
    }
    if (wrong.empty()) {
        return {};
    }
    std::vector<std::uint16_t> others;
    // Only the first flagged tile is explained in detail; the others go into one clue.
    for (std::size_t k = 1; k < wrong.size(); ++k) {
        others.push_back(tiles[wrong[k]]);
    }
    const std::size_t first = wrong.front();
    return std::unexpected(march_failure(
        tiles[first], read_report(std::span(*reports).subspan(first * report_bytes, report_bytes)),
        others));
}

}  // namespace ipu_runner
