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

// The configured fault, wrapped around the mechanism it breaks: at most one member
// is set. None is on a sound card, nor when the fault is one of the SRAM, which
// wraps each tile's memory instead (make_faulty_srams).
struct FaultWrappers {
    std::unique_ptr<HostLinkFault> host_link = nullptr;
    std::unique_ptr<ResultFault> results = nullptr;
    std::unique_ptr<ExchangeFault> exchange = nullptr;
    std::unique_ptr<ProfileFault> profile = nullptr;
};

// Wraps the configured fault of `faults` around the mechanism it breaks; the
// wrappers refer to `tiles` and `host_buffers`, which must outlive them.
FaultWrappers wrap_configured_fault(FaultInjector& faults, std::vector<TileMemory>& tiles,
                                    std::vector<std::vector<std::uint8_t>>& host_buffers);

}  // namespace ipu_sim
