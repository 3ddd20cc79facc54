/*
 * Builds the clue texts added to a mismatch report: where the program's exchanges last delivered
 * the wrong byte from, which other senders in that superstep delivered wrong bytes too, and what
 * the wrong bytes themselves suggest. address_clue tries its explanations in a fixed order and
 * returns the first that fits. The clues that point at an address one alias bit away carry
 * names_bit set, which first_difference uses to look further for such a clue when the first one
 * lacks it.
 */
#include "ipu_runner/mismatch_clues.hpp"

#include <algorithm>

#include "ipu_exchange/c600_sram.hpp"
#include "ipu_runner/address_aliases.hpp"
#include "ipu_runner/background.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_runner/tile_place.hpp"
#include "ipu_text/hex_text.hpp"

namespace ipu_runner {
namespace {

constexpr std::uint32_t word_bytes = 4;
constexpr std::size_t listed_at_most = 3;

// This is also true for empty and one-byte spans. Words made of one repeated byte are not used as
// evidence, because such a word matches too many places.
bool all_alike(std::span<const std::uint8_t> bytes) {
    return std::adjacent_find(bytes.begin(), bytes.end(), std::not_equal_to<>()) == bytes.end();
}

// The first clue `visit` gives for the address with one alias bit flipped, over
// the bits whose flipped address still lies in SRAM.
template <typename Visit>
std::optional<AddressClue> for_each_flipped(std::uint32_t address, Visit visit) {
    // Bits are tried from lowest_alias_bit upward, so the lowest bit that fits gives the clue.
    for (unsigned bit = lowest_alias_bit; bit <= highest_alias_bit; ++bit) {
        const std::uint32_t flipped = address ^ (std::uint32_t{1} << bit);
        // The sum is widened to 64 bits so that adding the word length to a flipped address cannot
        // wrap. Flips that would put any byte of the 4-byte word past tile SRAM are skipped.
        if (std::uint64_t{flipped} + word_bytes > ipu_exchange::c600_tile_sram_bytes) {
            continue;
        }
        if (visit(flipped)) {
            return AddressClue{
                ipu_text::hex_text(flipped) + " (address bit " + std::to_string(bit) + ")", true};
        }
    }
    return std::nullopt;
}

// "a, b and c" of up to listed_at_most texts, or how many there are beyond.
std::string listing(const std::vector<std::string>& texts, std::string_view things) {
    // Example: {"a", "b", "c"} gives "a, b and c", a single text stands alone, and four texts give
    // "4 " followed by `things`.
    if (texts.size() > listed_at_most) {
        return std::to_string(texts.size()) + " " + std::string(things);
    }
    std::string list;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        list += (i == 0 ? "" : (i + 1 == texts.size() ? " and " : ", ")) + texts[i];
    }
    return list;
}

}  // namespace

// Scans every superstep and transfer in program order and overwrites `found` on each match, so the
// last matching transfer wins. The subtraction runs only once `address` is at least
// receiver.address, so it cannot wrap. Example: a receiver at 0x100 of a 0x20-byte transfer covers
// 0x100 to 0x11f, and address 0x108 maps to the sender's source_address plus 8.
std::optional<Delivery> last_delivery(const ipu_card::Program& program, std::uint16_t physical,
                                      std::uint32_t address) {
    std::optional<Delivery> found;
    for (std::size_t step = 0; step < program.supersteps.size(); ++step) {
        const auto transfers = program.supersteps[step].exchange.transfers();
        for (std::size_t index = 0; index < transfers.size(); ++index) {
            const auto& transfer = transfers[index].transfer;
            for (const auto& receiver : transfer.receivers) {
                if (receiver.tile == physical && address >= receiver.address &&
                    address - receiver.address < transfer.length) {
                    found = Delivery{step, index, transfer.sender,
                                     transfer.source_address + (address - receiver.address)};
                }
            }
        }
    }
    return found;
}

std::string delivery_clue(const Delivery& delivery) {
    return "received in superstep " + std::to_string(delivery.superstep) + " from " +
           physical_tile_place(delivery.sender) + " address " +
           ipu_text::hex_text(delivery.source_address);
}

// `delivery` must come from last_delivery on the same program, because its superstep indexes
// supersteps unchecked. `tile` is logical: the images are read by it, while receivers are matched
// on its physical tile. A sender is listed once for each receiving range whose expected and actual
// bytes can both be read and differ.
std::optional<std::string> partner_clue(const ipu_card::Program& program, const Delivery& delivery,
                                        std::uint16_t tile, const TileImage& expected,
                                        const TileImage& actual) {
    const auto transfers = program.supersteps[delivery.superstep].exchange.transfers();
    const std::uint16_t physical = physical_tile(tile);
    std::vector<std::string> senders;
    for (std::size_t index = 0; index < transfers.size(); ++index) {
        const auto& transfer = transfers[index].transfer;
        // The transfer that delivered the reported byte is already named by delivery_clue.
        if (index == delivery.transfer) {
            continue;
        }
        for (const auto& receiver : transfer.receivers) {
            if (receiver.tile != physical) {
                continue;
            }
            const auto meant = expected.bytes({tile, receiver.address}, transfer.length);
            const auto held = actual.bytes({tile, receiver.address}, transfer.length);
            if (meant && held && *meant != *held) {
                senders.push_back(physical_tile_place(transfer.sender));
            }
        }
    }
    if (senders.empty()) {
        return std::nullopt;
    }
    return "in that superstep the bytes from " + listing(senders, "other senders") + " differ too";
}

// Collects each transfer's [source_address, source_address + length) range with its physical
// sender. The returned function owns the moved list, so it stays usable after `program` is gone.
// It maps the logical tile it is asked about to a physical one before matching.
std::function<bool(TileAddress)> sent_from(const ipu_card::Program& program) {
    struct Source {
        std::uint16_t sender;  // physical
        std::uint32_t begin;
        std::uint32_t end;
    };
    std::vector<Source> sources;
    for (const ipu_card::Superstep& step : program.supersteps) {
        for (const auto& timed : step.exchange.transfers()) {
            const auto& transfer = timed.transfer;
            sources.push_back({transfer.sender, transfer.source_address,
                               transfer.source_address + transfer.length});
        }
    }
    return [sources = std::move(sources)](TileAddress place) {
        const std::uint16_t physical = physical_tile(place.tile);
        return std::ranges::any_of(sources, [&](const Source& source) {
            return source.sender == physical && place.address >= source.begin &&
                   place.address < source.end;
        });
    };
}

std::optional<AddressClue> address_clue(TileAddress window, std::span<const std::uint8_t> actual,
                                        const TileImage& expected, const TileReader& read,
                                        const std::function<bool(TileAddress)>& sent) {
    const std::span<const std::uint8_t> word =
        actual.first(std::min<std::size_t>(actual.size(), word_bytes));
    // Checks whether the word was written one alias bit away from its home, that is, whether the
    // expected image holds these bytes at a flipped address.
    if (word.size() == word_bytes && !all_alike(word)) {
        auto misplaced = for_each_flipped(window.address, [&](std::uint32_t flipped) {
            const auto there = expected.bytes({window.tile, flipped}, word_bytes);
            return there && std::ranges::equal(*there, word);
        });
        if (misplaced) {
            misplaced->text = "these bytes belong at address " + misplaced->text;
            return misplaced;
        }
    }
    const auto meant = expected.bytes(window, word_bytes);
    if (meant && !all_alike(*meant)) {
        // Checks whether the device holds the bytes meant for this word at a flipped address, read
        // through `read` rather than from the expected image.
        auto moved = for_each_flipped(window.address, [&](std::uint32_t flipped) {
            const auto there = read({window.tile, flipped}, word_bytes);
            return there && *there == *meant;
        });
        if (moved) {
            moved->text = "the bytes meant for it are at address " + moved->text;
            return moved;
        }
    }
    // This search uses the whole window rather than one word, because a longer run is less likely
    // to match somewhere by chance. Places that `sent` reports are taken into account in the
    // search.
    if (actual.size() >= word_bytes && !all_alike(actual)) {
        if (const auto home = expected.find(actual, sent)) {
            std::string text = "these bytes belong ";
            if (home->tile != window.tile) {
                text += "on " + tile_place(home->tile) + " ";
            }
            return AddressClue{text + "at address " + ipu_text::hex_text(home->address), false};
        }
    }
    // Reached only when no expected bytes explain the word: it checks whether the device repeats
    // the actual word at a flipped address.
    if (word.size() == word_bytes && !all_alike(word)) {
        auto twin = for_each_flipped(window.address, [&](std::uint32_t flipped) {
            const auto there = read({window.tile, flipped}, word_bytes);
            return there && std::ranges::equal(*there, word);
        });
        if (twin) {
            twin->text = "the same bytes are at address " + twin->text;
            return twin;
        }
    }
    if (actual.size() >= word_bytes) {
        // Rebuilds the background fill for this tile and address into a buffer as long as `actual`
        // and compares the whole window with it.
        std::vector<std::uint8_t> background(actual.size());
        fill_background(window.tile, window.address, background);
        if (std::ranges::equal(background, actual)) {
            return AddressClue{"it holds the background put there before the work", false};
        }
    }
    return std::nullopt;
}

// More than three tiles give only the count, as "5 more tiles differ"; up to three also list their
// places, joined by listing.
std::string other_tiles_clue(std::span<const std::uint16_t> tiles) {
    std::string clue = std::to_string(tiles.size()) +
                       (tiles.size() == 1 ? " more tile differs" : " more tiles differ");
    if (tiles.size() > listed_at_most) {
        return clue;
    }
    std::vector<std::string> places;
    for (const std::uint16_t tile : tiles) {
        places.push_back(tile_place(tile));
    }
    return clue + ": " + listing(places, "");
}

}  // namespace ipu_runner
