/*
 * Parsers that turn the text of a setting into a number, a switch, a choice or a list of tiles,
 * each returning the value or a short phrase naming the problem. Decimal and hexadecimal text
 * share one digit accumulator that checks the limit before every step. The tile parsers are
 * decimal parsing with the chip's last tile as the limit. The list parser adds an entry position
 * to each problem and refuses repeats.
 */
#include "ipu_settings/parsers.hpp"

#include <algorithm>

#include "ipu_exchange/topology.hpp"
#include "ipu_try/try.hpp"

namespace ipu_settings {
namespace {

constexpr std::uint16_t last_tile = ipu_exchange::c600_tile_count - 1;

std::string above(std::uint64_t max) {
    return "above the largest allowed value " + std::to_string(max);
}

// Folds the digits in from the left. An empty digit string gives 0, so each caller refuses empty
// text before calling this.
std::expected<std::uint64_t, std::string> accumulate_digits(std::string_view digits,
                                                            std::uint64_t base, std::uint64_t max) {
    std::uint64_t value = 0;
    for (const char c : digits) {
        std::uint64_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint64_t>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint64_t>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint64_t>(c - 'A' + 10);
        } else {
            return std::unexpected(base == 16 ? "not a hexadecimal number after 0x"
                                              : "not an unsigned decimal number");
        }
        // Refuses a step that would pass max. For example, with max 255 and base 10, value 25 with
        // digit 6 fails because 25 > (255-6)/10 = 24, while digit 5 passes because (255-5)/10 = 25
        // and gives 255.
        if (value > (max - digit) / base) {
            return std::unexpected(above(max));
        }
        value = value * base + digit;
    }
    return value;
}

}  // namespace

std::expected<std::uint64_t, std::string> parse_decimal(std::string_view text, std::uint64_t max) {
    if (text.empty()) {
        return std::unexpected("empty");
    }
    auto value = accumulate_digits(text, 10, max);
    // The leading-zero check runs only after the digits were accepted, so a bad character or an
    // overflow is reported first. A lone "0" passes, while "007" is refused.
    if (value && text.size() > 1 && text.front() == '0') {
        return std::unexpected("written with a leading zero");
    }
    return value;
}

std::expected<std::uint64_t, std::string> parse_number(std::string_view text, std::uint64_t max) {
    // Only a lower-case 0x selects hexadecimal; anything else follows the decimal rules. Hex
    // digits may start with zeros, so "0x00ff" gives 255.
    if (text.starts_with("0X")) {
        return std::unexpected("upper-case 0X prefix; write 0x");
    }
    if (!text.starts_with("0x")) {
        return parse_decimal(text, max);
    }
    const std::string_view digits = text.substr(2);
    if (digits.empty()) {
        return std::unexpected("no digits after 0x");
    }
    return accumulate_digits(digits, 16, max);
}

std::expected<bool, std::string> parse_switch(std::string_view text) {
    if (text == "1") {
        return true;
    }
    if (text == "0") {
        return false;
    }
    return std::unexpected("not a switch (1 or 0)");
}

std::expected<std::size_t, std::string> parse_choice(std::string_view text,
                                                     std::span<const std::string_view> choices,
                                                     std::string_view what) {
    // The match is exact and case-sensitive, and the result is the index of the first equal
    // choice. On failure, with what "mode" and choices a and b, the problem reads "not a mode; the
    // modes are a, b".
    const auto chosen = std::ranges::find(choices, text);
    if (chosen != choices.end()) {
        return static_cast<std::size_t>(chosen - choices.begin());
    }
    std::string problem = "not a " + std::string(what) + "; the " + std::string(what) + "s are ";
    for (std::size_t i = 0; i < choices.size(); ++i) {
        problem += (i == 0 ? "" : ", ") + std::string(choices[i]);
    }
    return std::unexpected(problem);
}

std::expected<std::uint16_t, std::string> parse_tile(std::string_view text) {
    // The limit is the last tile, so any accepted value fits in 16 bits and the cast loses
    // nothing.
    const auto tile = parse_decimal(text, last_tile);
    IPU_TRY(tile);
    return static_cast<std::uint16_t>(*tile);
}

std::expected<std::vector<std::uint16_t>, std::string> parse_tile_list(std::string_view text) {
    if (text.empty()) {
        return std::unexpected("empty");
    }
    std::vector<std::uint16_t> tiles;
    // Indexing by tile id stays in bounds because parse_tile refuses anything above the last tile.
    std::vector<bool> seen(ipu_exchange::c600_tile_count, false);
    std::size_t start = 0;
    while (true) {
        // When no comma is left, find gives npos, which is clamped to the end. The final entry
        // then runs to the end of the text, and the check below ends the loop.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view entry = text.substr(start, comma - start);
        // Entries are numbered from 1 by the count already accepted. "3,,5" reports "entry 2 is
        // empty", and a trailing comma in "3," also ends in an empty entry 2.
        const std::string position = "entry " + std::to_string(tiles.size() + 1);
        if (entry.empty()) {
            return std::unexpected(position + " is empty");
        }
        const auto tile = parse_tile(entry);
        if (!tile) {
            return std::unexpected(position + " is " + tile.error());
        }
        // A repeat is reported by the tile number, not by its entry position.
        if (seen[*tile]) {
            return std::unexpected("tile " + std::to_string(*tile) + " appears twice");
        }
        seen[*tile] = true;
        tiles.push_back(*tile);
        if (comma == text.size()) {
            return tiles;
        }
        start = comma + 1;
    }
}

}  // namespace ipu_settings
