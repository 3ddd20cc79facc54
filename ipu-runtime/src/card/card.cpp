#include "ipu_card/card.hpp"

namespace ipu_card {

std::expected<std::vector<std::uint8_t>, CardError> Card::host_read(std::uint16_t tile,
                                                                    std::uint32_t address,
                                                                    std::uint32_t length) {
    std::vector<std::uint8_t> bytes(length);
    if (auto done = host_read(tile, address, std::span<std::uint8_t>(bytes)); !done) {
        return std::unexpected(done.error());
    }
    return bytes;
}

}  // namespace ipu_card
