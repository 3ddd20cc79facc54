#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ipu_random/scenario_generator.hpp"
#include "ipu_sim/device_config.hpp"
#include "ipu_sim/fault.hpp"

namespace ipu_sim {

// The device's one configured fault (or none). Each site of the device asks
// fires() for every eligible event that passes it, applies the fault when told
// to, and calls changed() when applying it changed something the card holds or
// reports (bytes, records, counters): the fault is then activated. The first
// activation is reported through the sink.
class FaultInjector {
  public:
    FaultInjector(std::optional<FaultSpec> fault, FaultSink sink);

    // The configured fault; nothing when there is none.
    const FaultSpec* configured() const { return fault_ ? &*fault_ : nullptr; }

    // The configured fault when it is at `site`; nothing otherwise.
    const FaultSpec* at(FaultSite site) const;

    // One eligible event at `site` on physical `tile`: true when the fault is at
    // this site, the tile is one it applies to, and its trigger fires.
    bool fires(FaultSite site, std::uint16_t tile);

    // fires() for events that belong to no tile.
    bool fires(FaultSite site);

    // A uniform draw from 0 to n - 1 (n >= 1) for the fault's own choices.
    std::uint32_t choose(std::uint32_t n);

    // Applies the configured stuck or flip kind to `bytes`, seen as little-endian
    // 32-bit words from their first byte (the last one may be short): stuck kinds
    // on every word, flip on one drawn word. True when a byte changed.
    bool corrupt_words(std::span<std::uint8_t> bytes);

    // Applies the configured stuck or flip kind to bit `bit` of `value`.
    std::uint64_t corrupt_value(std::uint64_t value) const;

    // Records that applying the fault changed something; `detail` says what.
    void changed(std::string_view detail);

    bool activated() const { return activated_; }

  private:
    std::optional<FaultSpec> fault_;
    FaultSink sink_;
    ipu_random::ScenarioGenerator generator_;
    bool activated_ = false;
};

}  // namespace ipu_sim
