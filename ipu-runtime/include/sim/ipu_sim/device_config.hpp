#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "ipu_sim/fault.hpp"

namespace ipu_sim {

// The seed of the host-write jitter when only its maximum is given.
inline constexpr std::uint64_t default_host_write_jitter_seed = 0x71756c6c6d657368;  // "qullmesh"

// Host-write jitter: each H2D packet lands a uniformly drawn delay of 0 to max_us
// microseconds (nanosecond resolution) of simulated time after it was issued.
// max_us == 0 means every packet lands as it is issued.
struct HostWriteJitter {
    std::uint32_t max_us = 0;
    std::uint64_t seed = default_host_write_jitter_seed;
};

// Receives the one-line report of an injected fault, without a line ending.
using FaultSink = std::function<void(std::string_view line)>;

// Everything a device is told when it is made. A device reads nothing else: it
// never looks at the process environment.
struct DeviceConfig {
    HostWriteJitter jitter{};
    // The fault the device injects; none normally.
    std::optional<FaultSpec> fault{};
    // Where the report of the fault's first activation (the first time it changed
    // bytes, records or counters) goes, one line; an empty sink means standard error.
    FaultSink fault_sink{};
    // What the card's memories hold at power-on (power_on_bytes, tile_memory.hpp).
    std::uint64_t power_on_seed = 0;
    // Whether runs record every step (Device::steps); cycle totals are kept anyway.
    bool record_steps = true;
};

}  // namespace ipu_sim
