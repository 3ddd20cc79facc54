#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codelet_view.hpp"
#include "exchange_fault.hpp"
#include "fault_injector.hpp"
#include "host_link_fault.hpp"
#include "profile_fault.hpp"
#include "tile_memory.hpp"

namespace ipu_sim {

// A wrapper around each mechanism that a fault may break. The configured fault's
// wrapper is around the mechanism it breaks; every other one is the base wrapper,
// which does what the sound card does. All four are sound on a sound card, and when
// the fault is one of the SRAM, which wraps each tile's memory instead
// (make_faulty_srams). No member of what wrap_configured_fault returns is null.
struct FaultWrappers {
    std::unique_ptr<HostLinkFault> host_link{};
    std::unique_ptr<ResultFault> results{};
    std::unique_ptr<ExchangeFault> exchange{};
    std::unique_ptr<ProfileFault> profile{};
};

// Wraps the configured fault of `faults` around the mechanism it breaks, and the
// sound wrapper around every other; the wrappers refer to `tiles` and
// `host_buffers`, which must outlive them.
FaultWrappers wrap_configured_fault(FaultInjector& faults, std::vector<TileMemory>& tiles,
                                    std::vector<std::vector<std::uint8_t>>& host_buffers);

}  // namespace ipu_sim
