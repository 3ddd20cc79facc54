#pragma once

#include <cstdint>
#include <vector>

#include "ipu_random/scenario_generator.hpp"
#include "ipu_sim/fault.hpp"

namespace ipu_fault_coverage {

// A fault drawn from the device's whole fault space: a site, then one of its
// kinds, then the kind's parameters (ipu_sim::bit_range, a route field, cycles
// from 1 to 256), each uniformly; a tile is named a quarter of the time where the
// site's events belong to one; the trigger is every event half of the time,
// otherwise one-in 2, 4, 16 or 64 with a drawn seed. The same generator state
// gives the same fault.
ipu_sim::FaultSpec draw_fault(ipu_random::ScenarioGenerator& generator);

// `count` faults drawn one after another by a generator seeded with `seed`: the
// same seed and count always give the same faults, and a larger count the same
// ones and more.
std::vector<ipu_sim::FaultSpec> draw_faults(std::uint32_t count, std::uint64_t seed);

}  // namespace ipu_fault_coverage
