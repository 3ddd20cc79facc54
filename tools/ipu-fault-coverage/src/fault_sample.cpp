#include "ipu_fault_coverage/fault_sample.hpp"

#include "ipu_scenario/scenario_generator.hpp"

namespace ipu_fault_coverage {

std::vector<ipu_sim::FaultSpec> draw_faults(std::uint32_t count, std::uint64_t seed) {
    auto generator = ipu_scenario::ScenarioGenerator::from_seed(seed);
    std::vector<ipu_sim::FaultSpec> faults;
    faults.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        faults.push_back(ipu_sim::draw_fault(generator));
    }
    return faults;
}

}  // namespace ipu_fault_coverage
