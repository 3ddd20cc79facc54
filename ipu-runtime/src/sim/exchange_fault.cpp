/*
 * Builds the decimal place text that exchange fault reports share.
 */
#include "exchange_fault.hpp"

#include <string>

namespace ipu_sim {

std::string tile_address_text(std::uint16_t tile, std::uint32_t address) {
    return "tile " + std::to_string(tile) + " address " + std::to_string(address);
}

}  // namespace ipu_sim
