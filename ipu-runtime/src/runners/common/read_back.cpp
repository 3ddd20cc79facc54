#include "ipu_runner/read_back.hpp"

#include <algorithm>
#include <string>

#include "ipu_runner/mismatch_clues.hpp"
#include "ipu_runner/pattern.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_runner/tile_place.hpp"
#include "ipu_runner/watched_memory.hpp"
#include "ipu_sim/tile_memory.hpp"
#include "ipu_text/hex_text.hpp"

namespace ipu_runner {
namespace {

// How many wrong words past the first one a check looks at for one whose bytes
// name an address bit.
constexpr std::size_t words_looked_at = 64;

// The bytes `checked` must hold, in `scratch` unless they are a source's own.
std::span<const std::uint8_t> expected_of(const ReadBack& read, const ReadBack::Checked& checked,
                                          std::vector<std::uint8_t>& scratch) {
    if (checked.kind == ReadBack::Kind::data) {
        return read.sources[checked.source]->bytes;
    }
    scratch.resize(checked.length);
    read.fill_expected(checked, scratch);
    return scratch;
}

// Everything a failed check knows: what every byte it read must hold, side by side
// with what it held, and both as images of the tiles.
struct Knowledge {
    std::vector<std::uint8_t> expected;  // laid out as ReadBack::actual
    TileImage expected_image;
    TileImage actual_image;
};

Knowledge knowledge_of(const ReadBack& read) {
    Knowledge known{std::vector<std::uint8_t>(read.actual.size()), {}, {}};
    for (const ReadBack::Checked& checked : read.checked) {
        read.fill_expected(checked,
                           std::span(known.expected).subspan(checked.offset, checked.length));
    }
    for (const ReadBack::Region& region : read.regions) {
        const auto bytes = [&](const std::vector<std::uint8_t>& all) {
            const auto begin = all.begin() + static_cast<std::ptrdiff_t>(region.offset);
            return std::vector<std::uint8_t>(begin,
                                             begin + static_cast<std::ptrdiff_t>(region.length));
        };
        known.expected_image.add(region.tile, region.address, bytes(known.expected));
        known.actual_image.add(region.tile, region.address, bytes(read.actual));
    }
    return known;
}

// The region that holds `checked`: the last to start at or before its bytes (the
// regions lie one after another in `actual`).
const ReadBack::Region& region_of(const ReadBack& read, const ReadBack::Checked& checked) {
    return *std::prev(std::ranges::upper_bound(read.regions, std::size_t{checked.offset}, {},
                                               &ReadBack::Region::offset));
}

// Everything a failed check knows, and the device and program that made it.
struct Context {
    const ReadBack& read;
    Knowledge known;
    ipu_sim::Device& device;
    std::function<bool(TileAddress)> sent;  // places the program sends from
};

// The clue of the wrong byte at `address` of `region`: from the word that holds
// it and the next one, as far as read.
std::optional<AddressClue> clue_at(const Context& context, const ReadBack::Region& region,
                                   std::uint32_t address) {
    const ReadBack& read = context.read;
    const std::uint32_t word = std::max(region.address, address & ~3u);
    const std::size_t from = word - region.address;
    const std::span<const std::uint8_t> window =
        std::span(read.actual)
            .subspan(region.offset + from, std::min<std::size_t>(8, region.length - from));
    const TileReader reader =
        [&](TileAddress place, std::uint32_t length) -> std::optional<std::vector<std::uint8_t>> {
        auto bytes = context.device.host_read(physical_tile(place.tile), place.address, length);
        return bytes ? std::optional(std::move(*bytes)) : std::nullopt;
    };
    return address_clue({region.tile, word}, window, context.known.expected_image, reader,
                        context.sent);
}

// The first of the wrong words of `checked`, in order, whose clue names an address
// bit, as "at address 0x4400: these bytes belong at ..." (led by the tile when it
// is not `tile`).
std::optional<std::string> bit_clue_further(const Context& context,
                                            std::span<const ReadBack::Checked> checked,
                                            std::uint16_t tile) {
    const ReadBack& read = context.read;
    const Knowledge& known = context.known;
    std::size_t looked_at = 0;
    for (const ReadBack::Checked& range : checked) {
        for (std::size_t at = range.offset;
             at < range.offset + range.length && looked_at < words_looked_at; ++at) {
            if (known.expected[at] == read.actual[at]) {
                continue;
            }
            const auto address = static_cast<std::uint32_t>(range.address + (at - range.offset));
            ++looked_at;
            const auto clue = clue_at(context, region_of(read, range), address);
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

}  // namespace

std::string_view ReadBack::name(const Checked& range) const {
    switch (range.kind) {
        case Kind::data:
            return sources[range.source]->check;
        case Kind::guard:
            return "guard beside written data";
        case Kind::alias:
            return "address-alias sentinel";
        case Kind::untouched:
            return "never-written address alias";
        case Kind::unwritten:
            break;
    }
    return "SRAM the run never wrote";
}

void ReadBack::fill_expected(const Checked& range, std::span<std::uint8_t> out) const {
    switch (range.kind) {
        case Kind::data:
            std::ranges::copy(sources[range.source]->bytes, out.begin());
            return;
        case Kind::guard:
        case Kind::alias:
            fill_pattern({sentinel_stream, range.tile}, range.address, out);
            return;
        case Kind::untouched:
        case Kind::unwritten:
            std::ranges::fill(out, ipu_sim::unwritten_sram_fill);
            return;
    }
}

std::span<const std::uint8_t> ReadBack::actual_of(const Checked& range) const {
    return std::span(actual).subspan(range.offset, range.length);
}

std::optional<Mismatch> first_difference(const ReadBack& read, ipu_sim::Device& device,
                                         const ipu_card::Program* program) {
    std::vector<std::uint8_t> scratch;
    const auto differs = [&](const ReadBack::Checked& checked) {
        return !std::ranges::equal(expected_of(read, checked, scratch), read.actual_of(checked));
    };
    const auto first = std::ranges::find_if(read.checked, differs);
    if (first == read.checked.end()) {
        return std::nullopt;
    }
    Mismatch mismatch = *first_mismatch(std::string(read.name(*first)), first->tile, first->address,
                                        expected_of(read, *first, scratch), read.actual_of(*first));
    const Context context{read, knowledge_of(read), device,
                          program != nullptr ? sent_from(*program) : nullptr};
    const Knowledge& known = context.known;
    std::vector<std::string> clues;
    if (program != nullptr) {
        if (const auto delivery =
                last_delivery(*program, physical_tile(first->tile), mismatch.address)) {
            clues.push_back(delivery_clue(*delivery));
            if (auto partners = partner_clue(*program, *delivery, first->tile, known.expected_image,
                                             known.actual_image)) {
                clues.push_back(std::move(*partners));
            }
        }
    }
    const auto clue = clue_at(context, region_of(read, *first), mismatch.address);
    if (clue) {
        clues.push_back(clue->text);
    }
    if (!clue || !clue->names_bit) {
        const std::span<const ReadBack::Checked> rest(first, read.checked.end());
        if (auto further = bit_clue_further(context, rest, first->tile)) {
            clues.push_back(std::move(*further));
        }
    }

    std::vector<std::uint16_t> others;
    for (auto checked = std::next(first); checked != read.checked.end(); ++checked) {
        if (checked->tile != first->tile &&
            std::ranges::find(others, checked->tile) == others.end() && differs(*checked)) {
            others.push_back(checked->tile);
        }
    }
    if (!others.empty()) {
        clues.push_back(other_tiles_clue(others));
    }
    for (const std::string& text : clues) {
        mismatch.clue += (mismatch.clue.empty() ? "" : "; ") + text;
    }
    return mismatch;
}

}  // namespace ipu_runner
