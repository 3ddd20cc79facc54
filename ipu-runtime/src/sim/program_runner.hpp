#pragma once

#include <expected>

#include "card_types.hpp"
#include "device_state.hpp"
#include "ipu_sim/device.hpp"

namespace ipu_sim {

// Checks and runs `program` on the device state, superstep by superstep, recording
// every tile's steps; the implementation of Device::run.
std::expected<RunCycles, CardError> run_program(DeviceState& state, const Program& program);

}  // namespace ipu_sim
