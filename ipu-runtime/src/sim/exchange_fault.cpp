#include "exchange_fault.hpp"

#include "early_program_end.hpp"
#include "faulty_copies.hpp"
#include "faulty_host_buffer.hpp"
#include "faulty_sender.hpp"
#include "moved_slots.hpp"
#include "skipped_sync.hpp"

namespace ipu_sim {

std::unique_ptr<ExchangeFault> make_exchange_fault(
    FaultInjector& faults, std::vector<TileMemory>& tiles,
    std::vector<std::vector<std::uint8_t>>& host_buffers) {
    const FaultSpec* fault = faults.configured();
    if (fault == nullptr) {
        return nullptr;
    }
    switch (fault->site) {
        case FaultSite::Sync:
            return std::make_unique<SkippedSync>(faults, tiles);
        case FaultSite::ExchangeSender:
            return std::make_unique<FaultySender>(faults, tiles);
        case FaultSite::ExchangeReceiver:
        case FaultSite::Multicast:
            return std::make_unique<FaultyCopies>(faults, tiles);
        case FaultSite::ExchangeTiming:
            return std::make_unique<MovedSlots>(faults, tiles);
        case FaultSite::HostBuffer:
            return std::make_unique<FaultyHostBuffer>(faults, host_buffers);
        case FaultSite::ProgramEnd:
            return std::make_unique<EarlyProgramEnd>(faults);
        default:
            return nullptr;
    }
}

std::string tile_address_text(std::uint16_t tile, std::uint32_t address) {
    return "tile " + std::to_string(tile) + " address " + std::to_string(address);
}

}  // namespace ipu_sim
