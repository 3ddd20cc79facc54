#include "ipu_runner/first_difference.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ipu_runner/mismatch_clues.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_runner/tile_place.hpp"
#include "ipu_text/hex_text.hpp"

namespace ipu_runner {
namespace {

// How many wrong words past the first one a check looks at for one whose bytes
// name an address bit.
constexpr std::size_t words_looked_at = 64;

bool differs(const ComparedRange& range) {
    return !std::ranges::equal(range.expected, range.actual);
}

// Everything a failed check knows, and the card and program that made it.
struct Context {
    const CheckImages& images;
    ipu_card::Card& card;
    std::function<bool(TileAddress)> sent;  // places the program sends from
};

// The clue of the wrong byte at `address` of `range`: from the word that holds it
// and the next one, as far as read.
std::optional<AddressClue> clue_at(const Context& context, const ComparedRange& range,
                                   std::uint32_t address) {
    const std::uint32_t word = std::max(range.address, address & ~3u);
    const std::size_t from = word - range.address;
    const std::span<const std::uint8_t> window =
        range.actual.subspan(from, std::min<std::size_t>(8, range.actual.size() - from));
    const TileReader reader =
        [&](TileAddress place, std::uint32_t length) -> std::optional<std::vector<std::uint8_t>> {
        auto bytes = context.card.host_read(physical_tile(place.tile), place.address, length);
        return bytes ? std::optional(std::move(*bytes)) : std::nullopt;
    };
    return address_clue({range.tile, word}, window, context.images.expected, reader, context.sent);
}

// The first of the wrong words of `ranges`, in order, whose clue names an address
// bit, as "at address 0x4400: these bytes belong at ..." (led by the tile when it
// is not `tile`).
std::optional<std::string> bit_clue_further(const Context& context,
                                            std::span<const ComparedRange> ranges,
                                            std::uint16_t tile) {
    std::size_t looked_at = 0;
    for (const ComparedRange& range : ranges) {
        for (std::size_t at = 0; at < range.actual.size() && looked_at < words_looked_at; ++at) {
            if (range.expected[at] == range.actual[at]) {
                continue;
            }
            const auto address = static_cast<std::uint32_t>(range.address + at);
            ++looked_at;
            const auto clue = clue_at(context, range, address);
            if (clue && clue->names_bit) {
                const std::string where =
                    range.tile == tile ? "" : "on " + tile_place(range.tile) + " ";
                return where + "at address " + ipu_text::hex_text(address) + ": " + clue->text;
            }
            at += 3 - address % 4;  // on to the next word
        }
    }
    return std::nullopt;
}

// The other tiles of `rest` that differ, in the order found.
std::vector<std::uint16_t> other_tiles(std::span<const ComparedRange> rest, std::uint16_t tile) {
    std::vector<std::uint16_t> others;
    for (const ComparedRange& range : rest) {
        if (range.tile != tile && std::ranges::find(others, range.tile) == others.end() &&
            differs(range)) {
            others.push_back(range.tile);
        }
    }
    return others;
}

}  // namespace

std::optional<Mismatch> first_difference(std::span<const ComparedRange> ranges,
                                         const CheckImages& images, ipu_card::Card& card,
                                         const ipu_card::Program* program) {
    const auto first = std::ranges::find_if(ranges, differs);
    if (first == ranges.end()) {
        return std::nullopt;
    }
    Mismatch mismatch = *first_mismatch(std::string(first->check), first->tile, first->address,
                                        first->expected, first->actual);
    const Context context{images, card, program != nullptr ? sent_from(*program) : nullptr};
    std::vector<std::string> clues;
    if (program != nullptr) {
        if (const auto delivery =
                last_delivery(*program, physical_tile(first->tile), mismatch.address)) {
            clues.push_back(delivery_clue(*delivery));
            if (auto partners = partner_clue(*program, *delivery, first->tile, images.expected,
                                             images.actual)) {
                clues.push_back(std::move(*partners));
            }
        }
    }
    const auto clue = clue_at(context, *first, mismatch.address);
    if (clue) {
        clues.push_back(clue->text);
    }
    const std::span<const ComparedRange> rest(first, ranges.end());
    if (!clue || !clue->names_bit) {
        if (auto further = bit_clue_further(context, rest, first->tile)) {
            clues.push_back(std::move(*further));
        }
    }
    if (const auto others = other_tiles(rest.subspan(1), first->tile); !others.empty()) {
        clues.push_back(other_tiles_clue(others));
    }
    for (const std::string& text : clues) {
        mismatch.clue += (mismatch.clue.empty() ? "" : "; ") + text;
    }
    return mismatch;
}

}  // namespace ipu_runner
