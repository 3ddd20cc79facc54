/*
 * Holds the out-of-line parts of the host link's fault base: the D2H byte check that reports an
 * activation, and the packet name every such report uses.
 */
#include "host_link_fault.hpp"

#include <algorithm>

#include "ipu_text/hex_text.hpp"

namespace ipu_sim {

void HostLinkFault::check_d2h(std::uint16_t tile, std::uint32_t address,
                              std::span<const std::uint8_t> held,
                              std::span<const std::uint8_t> out) {
    // Compares over the held bytes' length and reports once per packet, however many bytes differ.
    if (!std::equal(held.begin(), held.end(), out.begin())) {
        faults_.changed(packet_text("D2H packet", tile, address, out.size()) +
                        " returned other bytes than the tile holds");
    }
}

std::string packet_text(const char* what, std::uint16_t tile, std::uint32_t address,
                        std::size_t length) {
    return std::string(what) + " for tile " + std::to_string(tile) + " address " +
           ipu_text::hex_text(address) + " (" + std::to_string(length) + " bytes)";
}

}  // namespace ipu_sim
