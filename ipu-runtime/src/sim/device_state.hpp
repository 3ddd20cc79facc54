#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "block_arena.hpp"
#include "card_types.hpp"
#include "codelet_view.hpp"
#include "cycle_ledger.hpp"
#include "exchange_fault.hpp"
#include "fault_injector.hpp"
#include "faulty_sram.hpp"
#include "host_link.hpp"
#include "ipu_sim/device_config.hpp"
#include "profile_fault.hpp"
#include "tile_memory.hpp"

namespace ipu_sim {

// Everything a simulated device holds. Members refer to each other, so a state
// never moves once built.
struct DeviceState {
    explicit DeviceState(DeviceConfig config);
    DeviceState(const DeviceState&) = delete;
    DeviceState& operator=(const DeviceState&) = delete;

    std::uint64_t power_on_seed;
    // The cells of every tile's SRAM, and of the sound copies a fault keeps.
    BlockArena sram_cells;
    FaultInjector faults;
    std::vector<std::unique_ptr<FaultySram>> faulty_srams;
    std::vector<TileMemory> tiles;
    HostLink link;
    std::vector<std::vector<std::uint8_t>> host_buffers;
    // The configured fault where it is one of the units, of the exchange or of the
    // profile; null where it is not.
    std::unique_ptr<ResultFault> result_fault;
    std::unique_ptr<ExchangeFault> exchange_fault;
    std::unique_ptr<ProfileFault> profile_fault;
    CycleLedger ledger;
};

}  // namespace ipu_sim
