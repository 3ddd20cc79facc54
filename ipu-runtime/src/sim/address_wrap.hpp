#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace ipu_sim {

// An address decoder that ignores every address bit from `bit` up, as the wrap kinds
// of the h2d-payload, d2h-payload, host-buffer, exchange-sender and exchange-receiver
// sites have it. The address it selects for `address`:
constexpr std::uint32_t wrapped_address(std::uint64_t address, std::uint32_t bit) {
    return static_cast<std::uint32_t>(address & ((std::uint64_t{1} << bit) - 1));
}

// Calls piece(offset, address, length) for the pieces of [address, address + length)
// as such a decoder sees them, in order: each piece ends where the wrapped address
// would reach 2^bit.
template <typename Piece>
void for_each_wrapped(std::uint32_t address, std::uint32_t length, std::uint32_t bit, Piece piece) {
    const std::uint64_t size = std::uint64_t{1} << bit;
    std::uint32_t done = 0;
    while (done < length) {
        const std::uint32_t at = wrapped_address(address + std::uint64_t{done}, bit);
        const auto run =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(length - done, size - at));
        piece(done, at, run);
        done += run;
    }
}

// Writes `bytes` through such a decoder where a sound one writes them at `address`:
// write(address, part) stores each piece, and holds(address, part) says whether the
// memory already holds `part` at `address`. True when the write leaves other bytes
// than the sound one would: the bytes reach past 2^bit, and the sound place or a
// wrapped one did not hold them already.
template <typename Holds, typename Write>
bool write_wrapped(std::uint32_t address, std::span<const std::uint8_t> bytes, std::uint32_t bit,
                   Holds holds, Write write) {
    const auto length = static_cast<std::uint32_t>(bytes.size());
    bool changed = false;
    if (std::uint64_t{address} + length > (std::uint64_t{1} << bit)) {
        changed = !holds(address, bytes);
        for_each_wrapped(address, length, bit,
                         [&](std::uint32_t offset, std::uint32_t at, std::uint32_t part) {
                             changed = changed || !holds(at, bytes.subspan(offset, part));
                         });
    }
    for_each_wrapped(address, length, bit,
                     [&](std::uint32_t offset, std::uint32_t at, std::uint32_t part) {
                         write(at, bytes.subspan(offset, part));
                     });
    return changed;
}

}  // namespace ipu_sim
