/*
 * Corrupts the bytes a D2H read returns when the d2h-payload site fires. It reads what the tile
 * truly holds alongside and passes both to check_d2h.
 */
#include "faulty_d2h_payload.hpp"

#include "address_wrap.hpp"

namespace ipu_sim {

std::expected<void, CardError> FaultyD2hPayload::read_d2h(std::uint16_t tile, std::uint32_t address,
                                                          std::span<std::uint8_t> out) {
    const TileMemory& memory = tiles()[tile];
    if (!faults().fires(FaultSite::D2hPayload, tile)) {
        memory.read(address, out);
        return {};
    }
    // The held bytes are read first, for the comparison in check_d2h; with Drop, out is never
    // written.
    std::vector<std::uint8_t> held(out.size());
    memory.read(address, held);
    const FaultSpec& fault = *faults().at(FaultSite::D2hPayload);
    switch (fault.kind) {
        case FaultKind::Drop:
            break;
        case FaultKind::Wrap:
            memory.read(wrapped_address(address, fault.bit), out);
            break;
        default:
            memory.read(address, out);
            faults().corrupt_words(out);
            break;
    }
    check_d2h(tile, address, held, out);
    return {};
}

}  // namespace ipu_sim
