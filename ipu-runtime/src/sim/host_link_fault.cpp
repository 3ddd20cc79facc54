#include "host_link_fault.hpp"

#include <algorithm>

#include "early_program_start.hpp"
#include "faulty_d2h_payload.hpp"
#include "faulty_h2d_payload.hpp"
#include "faulty_route.hpp"
#include "ipu_text/hex_text.hpp"

namespace ipu_sim {

void HostLinkFault::check_d2h(std::uint16_t tile, std::uint32_t address,
                              std::span<const std::uint8_t> held,
                              std::span<const std::uint8_t> out) {
    if (!std::equal(held.begin(), held.end(), out.begin())) {
        faults_.changed(packet_text("D2H packet", tile, address, out.size()) +
                        " returned other bytes than the tile holds");
    }
}

std::unique_ptr<HostLinkFault> make_host_link_fault(FaultInjector& faults,
                                                    std::vector<TileMemory>& tiles) {
    const FaultSpec* fault = faults.configured();
    if (fault == nullptr) {
        return nullptr;
    }
    switch (fault->site) {
        case FaultSite::H2dRoute:
        case FaultSite::D2hRoute:
            return std::make_unique<FaultyRoute>(faults, tiles);
        case FaultSite::H2dPayload:
            return std::make_unique<FaultyH2dPayload>(faults, tiles);
        case FaultSite::D2hPayload:
            return std::make_unique<FaultyD2hPayload>(faults, tiles);
        case FaultSite::ProgramStart:
            return std::make_unique<EarlyProgramStart>(faults, tiles);
        default:
            return nullptr;
    }
}

std::string packet_text(const char* what, std::uint16_t tile, std::uint32_t address,
                        std::size_t length) {
    return std::string(what) + " for tile " + std::to_string(tile) + " address " +
           ipu_text::hex_text(address) + " (" + std::to_string(length) + " bytes)";
}

}  // namespace ipu_sim
