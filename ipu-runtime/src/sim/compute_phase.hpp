#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "card_types.hpp"
#include "device_state.hpp"

namespace ipu_sim {

// Runs the compute phase of `step`, which starts at cycle `start`: every codelet in
// list order, each recorded as a Compute step on its tile after the tile's earlier
// codelets. Returns each tile's compute cycles (indexed by physical tile).
std::expected<std::vector<std::uint64_t>, CardError> run_compute_phase(DeviceState& state,
                                                                       const Superstep& step,
                                                                       std::uint32_t phase,
                                                                       std::uint64_t start);

}  // namespace ipu_sim
