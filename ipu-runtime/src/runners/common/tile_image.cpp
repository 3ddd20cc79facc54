/*
 * Holds the expected bytes of each tile as ranges keyed by start address. It answers which byte an
 * address should hold, which bytes a span should hold, and where a byte sequence occurs exactly
 * once.
 */
#include "ipu_runner/tile_image.hpp"

#include <algorithm>
#include <functional>

namespace ipu_runner {

void TileImage::add(std::uint16_t tile, std::uint32_t address, std::vector<std::uint8_t> bytes) {
    // emplace keeps the first bytes added at an address; a later add at the same tile and address
    // is dropped.
    tiles_[tile].emplace(address, std::move(bytes));
}

std::optional<std::uint8_t> TileImage::at(TileAddress place) const {
    const auto tile = tiles_.find(place.tile);
    if (tile == tiles_.end()) {
        return std::nullopt;
    }
    // Only the last range starting at or before the address is consulted, so a byte covered only
    // by an earlier overlapping range is not found.
    auto range = tile->second.upper_bound(place.address);
    if (range == tile->second.begin()) {
        return std::nullopt;
    }
    --range;
    const std::uint64_t offset = place.address - range->first;
    if (offset >= range->second.size()) {
        return std::nullopt;
    }
    return range->second[offset];
}

std::optional<std::vector<std::uint8_t>> TileImage::bytes(TileAddress place,
                                                          std::uint32_t length) const {
    std::vector<std::uint8_t> held;
    // Any byte outside every range makes the whole read nullopt; a zero length gives an empty
    // vector.
    for (std::uint32_t i = 0; i < length; ++i) {
        const auto byte = at({place.tile, place.address + i});
        if (!byte) {
            return std::nullopt;
        }
        held.push_back(*byte);
    }
    return held;
}

std::optional<TileAddress> TileImage::find(
    std::span<const std::uint8_t> bytes,
    const std::function<bool(TileAddress)>& passed_over) const {
    if (bytes.empty()) {
        return std::nullopt;
    }
    const std::boyer_moore_horspool_searcher searcher(bytes.begin(), bytes.end());
    std::optional<TileAddress> found;
    for (const auto& [tile, ranges] : tiles_) {
        for (const auto& [address, expected] : ranges) {
            // Searching again from hit + 1 finds overlapping matches too; a match never spans two
            // ranges.
            for (auto hit = std::search(expected.begin(), expected.end(), searcher);
                 hit != expected.end(); hit = std::search(hit + 1, expected.end(), searcher)) {
                const TileAddress place{
                    tile, address + static_cast<std::uint32_t>(hit - expected.begin())};
                if (passed_over && passed_over(place)) {
                    continue;
                }
                // A second place that is not passed over makes the answer ambiguous, so nothing is
                // returned.
                if (found) {
                    return std::nullopt;
                }
                found = place;
            }
        }
    }
    return found;
}

}  // namespace ipu_runner
