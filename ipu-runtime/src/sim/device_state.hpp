#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "block_arena.hpp"
#include "card_types.hpp"
#include "cycle_ledger.hpp"
#include "fault_injector.hpp"
#include "fault_wrappers.hpp"
#include "faulty_sram.hpp"
#include "host_link.hpp"
#include "ipu_sim/device_config.hpp"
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
    std::vector<std::vector<std::uint8_t>> host_buffers;
    FaultWrappers fault_wrappers;
    HostLink link;
    CycleLedger ledger;
};

}  // namespace ipu_sim
