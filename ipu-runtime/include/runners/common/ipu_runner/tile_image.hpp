#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace ipu_runner {

// A byte's place: a logical tile and an address in its SRAM.
struct TileAddress {
    std::uint16_t tile;
    std::uint32_t address;

    friend bool operator==(const TileAddress&, const TileAddress&) = default;
};

// Bytes of the tiles a run watches, by place: what the run expects them to hold
// (the data it writes and the background around it), or what it read back. Used
// once a check has failed, to work out where wrong bytes came from.
class TileImage {
  public:
    // The bytes logical `tile` holds from `address` on. Ranges of one tile must
    // not overlap.
    void add(std::uint16_t tile, std::uint32_t address, std::vector<std::uint8_t> bytes);

    // The byte at `place`, or nothing when the image does not hold it.
    std::optional<std::uint8_t> at(TileAddress place) const;

    // The `length` bytes from `place` on, when the image holds them all.
    std::optional<std::vector<std::uint8_t>> bytes(TileAddress place, std::uint32_t length) const;

    // The one place from which on `bytes` are expected whole, passing over the
    // places for which `passed_over` holds (when given); nothing when they are
    // expected nowhere else, or at several places (a multicast's copies, say), where
    // they would say nothing about where they came from.
    std::optional<TileAddress> find(
        std::span<const std::uint8_t> bytes,
        const std::function<bool(TileAddress)>& passed_over = nullptr) const;

  private:
    // Per tile, its ranges by start address.
    std::map<std::uint16_t, std::map<std::uint32_t, std::vector<std::uint8_t>>> tiles_;
};

}  // namespace ipu_runner
