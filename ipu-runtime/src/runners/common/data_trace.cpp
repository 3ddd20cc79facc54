#include "ipu_runner/data_trace.hpp"

#include <algorithm>
#include <cassert>

#include "ipu_runner/mismatch.hpp"
#include "ipu_runner/mismatch_clues.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_runner/tile_place.hpp"
#include "ipu_text/hex_text.hpp"
#include "ipu_try/try.hpp"

namespace ipu_runner {
namespace {

std::string place(std::uint16_t tile, std::uint32_t address) {
    return tile_place(tile) + " at address " + ipu_text::hex_text(address);
}

// The first address at which the device's bytes on `tile`, from `address` on and
// as long as `expected`, differ from `expected`: nothing when they agree, an
// error when the device refuses the read.
std::expected<std::optional<std::uint32_t>, ipu_card::CardError> first_wrong_address(
    ipu_card::Card& card, std::uint16_t tile, std::uint32_t address,
    std::span<const std::uint8_t> expected) {
    const auto actual =
        card.host_read(physical_tile(tile), address, static_cast<std::uint32_t>(expected.size()));
    IPU_TRY(actual);
    const auto mismatch = first_mismatch("", tile, address, expected, *actual);
    return mismatch ? std::optional(mismatch->address) : std::nullopt;
}

// How many bytes from the first wrong word on are looked for among the host's
// writes: inputs often repeat short runs of values, so that a few words say
// nothing of where they belong.
constexpr std::uint32_t clue_window_bytes = 64;

// What the bytes read at `first_wrong` of a copy the host wrote say of where they
// belong, among everything the host wrote (mismatch_clues.hpp).
std::string host_write_clue(ipu_card::Card& card, const DataCopy& copy, std::uint32_t first_wrong,
                            const TileImage* host_writes) {
    if (host_writes == nullptr) {
        return "";
    }
    const std::uint32_t word = std::max(copy.address, first_wrong & ~3u);
    const auto actual = card.host_read(physical_tile(copy.tile), word, clue_window_bytes);
    if (!actual) {
        return "";
    }
    const TileReader reader =
        [&](TileAddress at, std::uint32_t length) -> std::optional<std::vector<std::uint8_t>> {
        auto bytes = card.host_read(physical_tile(at.tile), at.address, length);
        return bytes ? std::optional(std::move(*bytes)) : std::nullopt;
    };
    const auto clue = address_clue({copy.tile, word}, *actual, *host_writes, reader);
    return clue ? "; " + clue->text : "";
}

// The clause for a copy wrong from `first_wrong` on whose sources are right.
std::string went_wrong(ipu_card::Card& card, const DataCopy& copy, std::uint32_t first_wrong,
                       const TileImage* host_writes) {
    switch (copy.arrival) {
        case Arrival::host_write:
            return copy.name + " went wrong where the host wrote to " +
                   place(copy.tile, first_wrong) +
                   host_write_clue(card, copy, first_wrong, host_writes);
        case Arrival::exchange: {
            assert(copy.sources.size() == 1);
            const DataCopy& sender = copy.sources.front();
            return copy.name + " went wrong on the way from " +
                   place(sender.tile, sender.address + (first_wrong - copy.address)) +
                   ", which holds the right bytes, to " + tile_place(copy.tile) +
                   ", which holds wrong ones from address " + ipu_text::hex_text(first_wrong);
        }
        case Arrival::compute:
            break;
    }
    return copy.name + " went wrong where computed, on " + place(copy.tile, first_wrong) +
           ", from inputs that are right there";
}

}  // namespace

std::optional<std::string> trace_wrong_data(ipu_card::Card& card, const DataCopy& wrong,
                                            std::uint32_t first_wrong,
                                            const TileImage* host_writes) {
    const DataCopy* copy = &wrong;
    std::uint32_t at = first_wrong;
    for (;;) {
        const DataCopy* wrong_source = nullptr;
        for (const DataCopy& source : copy->sources) {
            const auto difference =
                first_wrong_address(card, source.tile, source.address, source.expected);
            if (!difference) {
                return std::nullopt;
            }
            if (*difference) {
                wrong_source = &source;
                at = **difference;
                break;
            }
        }
        if (wrong_source == nullptr) {
            return went_wrong(card, *copy, at, host_writes);
        }
        copy = wrong_source;
    }
}

std::optional<std::string> trace_gathered_data(ipu_card::Card& card, const DataCopy& copy,
                                               std::span<const std::uint8_t> gathered,
                                               std::uint32_t first_wrong,
                                               const TileImage* host_writes) {
    const auto difference = first_wrong_address(card, copy.tile, copy.address, gathered);
    if (!difference) {
        return std::nullopt;
    }
    if (*difference) {
        return copy.name + " went wrong on the way to the host: " + tile_place(copy.tile) +
               " holds other bytes than the host got, from address " +
               ipu_text::hex_text(**difference);
    }
    return trace_wrong_data(card, copy, first_wrong, host_writes);
}

}  // namespace ipu_runner
