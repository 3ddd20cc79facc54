#pragma once

#include "fault_injector.hpp"
#include "profile_fault.hpp"

namespace ipu_sim {

// The profile-records, profile-counters and profile-clock sites. A recorded step is
// lost, filed under the tile with the next physical number (misroute), recorded with
// start and end exchanged (swap), as another kind (mislabel: idle, an idle step as
// compute) or `cycles` late (delay); a cycle counter reads with a bit stuck or flipped
// after it counted; the clock rate reads with a bit stuck or flipped, or as 0 Hz
// (drop). The trigger is asked once for every recorded step, every count of a
// counter, every report of the clock. Activated when what the card reports differs
// from what it counted.
class FaultyProfile final : public ProfileFault {
  public:
    explicit FaultyProfile(FaultInjector& faults) : faults_(faults) {}

    std::uint64_t counted(std::uint16_t tile, std::uint64_t counter) override;
    std::optional<std::uint16_t> filed(std::uint16_t tile, StepRecord& step) override;
    std::uint64_t reported_clock(std::uint64_t hz) override;

  private:
    FaultInjector& faults_;
};

}  // namespace ipu_sim
