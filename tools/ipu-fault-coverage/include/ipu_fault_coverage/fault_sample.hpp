#pragma once

#include <cstdint>
#include <vector>

#include "ipu_sim/fault.hpp"

namespace ipu_fault_coverage {

// `count` faults drawn one after another from the device's fault space
// (ipu_sim::draw_fault) by a generator seeded with `seed`: the same seed and count
// always give the same faults, and a larger count the same ones and more.
std::vector<ipu_sim::FaultSpec> draw_faults(std::uint32_t count, std::uint64_t seed);

}  // namespace ipu_fault_coverage
