#pragma once

#include <cstdint>

#include "ipu_settings/settings.hpp"
#include "ipu_sim/device_config.hpp"

namespace ipu_sim_driver {

// The largest IPU_HOST_WRITE_JITTER_MAX_US the driver accepts.
inline constexpr std::uint64_t max_host_write_jitter_us = 4'294'967'294;

// The simulated card's settings, read in this order:
// - IPU_HOST_WRITE_JITTER_MAX_US: decimal microseconds up to
//   max_host_write_jitter_us; absent means no jitter.
// - IPU_HOST_WRITE_JITTER_SEED: an unsigned 64-bit number, decimal or 0x-prefixed
//   hexadecimal; absent means ipu_sim::default_host_write_jitter_seed.
// - IPU_SIM_FAULT: a fault of the catalogue or a fault text (ipu_sim::parse_fault);
//   absent means none. Refused with a problem that lists the catalogue.
// - IPU_SIM_POWER_ON_SEED: what the card's memories hold at power-on, a number as
//   the jitter seed; absent means a seed drawn afresh, so that no two cards agree.
// - IPU_SIM_FAULT_ACTIVATION_FILE: when set, the report of the fault's first
//   activation is appended to this file as well as written to standard error.
// The first refused setting is the error.
ipu_settings::Setting<ipu_sim::DeviceConfig> simulated_card_config();

}  // namespace ipu_sim_driver
