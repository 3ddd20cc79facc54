/*
 * Gives Card a host_read that returns a freshly allocated vector of the requested length, filled
 * by the span-taking host_read.
 */
#include "ipu_card/card.hpp"

#include "ipu_try/try.hpp"

namespace ipu_card {

std::expected<std::vector<std::uint8_t>, CardError> Card::host_read(std::uint16_t tile,
                                                                    std::uint32_t address,
                                                                    std::uint32_t length) {
    // A length of 0 gives an empty vector and so an empty span.
    std::vector<std::uint8_t> bytes(length);
    IPU_TRY(host_read(tile, address, std::span<std::uint8_t>(bytes)));
    return bytes;
}

}  // namespace ipu_card
