#pragma once

#include <cstdint>
#include <optional>

#include "card_types.hpp"

namespace ipu_sim {

// A fault of what the card reports of its cycles: its step records
// (profile-records), its cycle counters (profile-counters) or its clock rate
// (profile-clock). By default each point reports what the sound card reports, so a
// fault overrides only the points where it breaks the card.
class ProfileFault {
  public:
    virtual ~ProfileFault() = default;

    // What a cycle counter of `tile` reads once it has counted up to `counter`.
    virtual std::uint64_t counted(std::uint16_t /*tile*/, std::uint64_t counter) { return counter; }

    // The tile under which a step recorded for `tile` is filed, as the fault may have
    // changed `step`; nothing when the step is lost.
    virtual std::optional<std::uint16_t> filed(std::uint16_t tile, StepRecord& /*step*/) {
        return tile;
    }

    // The clock rate the card reports for `hz`.
    virtual std::uint64_t reported_clock(std::uint64_t hz) { return hz; }
};

}  // namespace ipu_sim
