/*
 * Builds the four wrappers the simulated device runs its host link, results, exchange and profile
 * through. The configured fault's site chooses which mechanism gets a faulty wrapper, and every
 * mechanism left unset then gets its base wrapper. All faulty wrappers share the one
 * FaultInjector, so their trigger draws come from one generator. With no fault, or a fault at an
 * SRAM site, all four are base wrappers here.
 */
#include "fault_wrappers.hpp"

#include "early_program_end.hpp"
#include "early_program_start.hpp"
#include "faulty_copies.hpp"
#include "faulty_d2h_payload.hpp"
#include "faulty_h2d_payload.hpp"
#include "faulty_host_buffer.hpp"
#include "faulty_profile.hpp"
#include "faulty_results.hpp"
#include "faulty_route.hpp"
#include "faulty_sender.hpp"
#include "moved_slots.hpp"
#include "skipped_sync.hpp"

namespace ipu_sim {
namespace {

// The configured fault's wrapper alone, around the mechanism it breaks.
FaultWrappers wrap_fault(FaultInjector& faults, std::vector<TileMemory>& tiles,
                         std::vector<std::vector<std::uint8_t>>& host_buffers) {
    const FaultSpec* fault = faults.configured();
    // No fault: every member stays null here and is filled with a base wrapper by
    // wrap_configured_fault.
    if (fault == nullptr) {
        return {};
    }
    // Both route sites share FaultyRoute, both copy sites share FaultyCopies, the four compute
    // sites share FaultyResults and the three profile sites share FaultyProfile. Each case sets
    // exactly one member and leaves the other three null.
    switch (fault->site) {
        case FaultSite::H2dRoute:
        case FaultSite::D2hRoute:
            return {.host_link = std::make_unique<FaultyRoute>(faults, tiles)};
        case FaultSite::H2dPayload:
            return {.host_link = std::make_unique<FaultyH2dPayload>(faults, tiles)};
        case FaultSite::D2hPayload:
            return {.host_link = std::make_unique<FaultyD2hPayload>(faults, tiles)};
        case FaultSite::HostBuffer:
            return {.exchange = std::make_unique<FaultyHostBuffer>(faults, host_buffers)};
        case FaultSite::ExchangeSender:
            return {.exchange = std::make_unique<FaultySender>(faults, tiles)};
        case FaultSite::ExchangeReceiver:
        case FaultSite::Multicast:
            return {.exchange = std::make_unique<FaultyCopies>(faults, tiles)};
        case FaultSite::ExchangeTiming:
            return {.exchange = std::make_unique<MovedSlots>(faults, tiles)};
        case FaultSite::SramDecode:
        case FaultSite::SramStorage:
            return {};  // wrapped around each tile's memory (make_faulty_srams)
        case FaultSite::ComputeU8:
        case FaultSite::ComputeU32:
        case FaultSite::ComputeF32:
        case FaultSite::ComputeF16:
            return {.results = std::make_unique<FaultyResults>(faults)};
        case FaultSite::Sync:
            return {.exchange = std::make_unique<SkippedSync>(faults, tiles)};
        case FaultSite::ProgramStart:
            return {.host_link = std::make_unique<EarlyProgramStart>(faults, tiles)};
        case FaultSite::ProgramEnd:
            return {.exchange = std::make_unique<EarlyProgramEnd>(faults)};
        case FaultSite::ProfileRecords:
        case FaultSite::ProfileCounters:
        case FaultSite::ProfileClock:
            return {.profile = std::make_unique<FaultyProfile>(faults)};
    }
    // Reached only for a site value outside the listed cases, which then gets base wrappers only.
    return {};
}

}  // namespace

FaultWrappers wrap_configured_fault(FaultInjector& faults, std::vector<TileMemory>& tiles,
                                    std::vector<std::vector<std::uint8_t>>& host_buffers) {
    // Each member still null is filled with its base wrapper, so callers never need to test for
    // null. Only the host-link base takes the injector and tiles; the other three base wrappers
    // take nothing.
    FaultWrappers wrappers = wrap_fault(faults, tiles, host_buffers);
    if (!wrappers.host_link) {
        wrappers.host_link = std::make_unique<HostLinkFault>(faults, tiles);
    }
    if (!wrappers.results) {
        wrappers.results = std::make_unique<ResultFault>();
    }
    if (!wrappers.exchange) {
        wrappers.exchange = std::make_unique<ExchangeFault>();
    }
    if (!wrappers.profile) {
        wrappers.profile = std::make_unique<ProfileFault>();
    }
    return wrappers;
}

}  // namespace ipu_sim
