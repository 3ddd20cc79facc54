#pragma once

#include <cstdint>

#include "ipu_package/profile.capnp.h"

namespace ipu_package::fixtures {

// Every field of a profile message visited in place through Cap'n Proto's readers, each
// pointer followed once, as the reader does: the baseline of the reading benchmarks.
// Each text's reader is taken; its bytes are neither read nor copied. Returns a sum of
// the fields, for the compiler to keep the work.
inline std::uint64_t traverse_message(profile_capnp::Profile::Reader root) {
    const auto touch = [](capnp::Text::Reader text) -> std::uint64_t { return text.size(); };
    std::uint64_t sum = root.getSchemaVersion() + root.getClockHz();
    for (const auto tile : root.getTiles()) {
        sum += tile.getPhysicalTile();
        for (const auto sample : tile.getSamples()) {
            const auto step = sample.getStep();
            sum += step.getLocalIndex() + step.getPhase() + step.getEpoch();
            sum += touch(step.getOperation());
            sum += static_cast<std::uint16_t>(step.getKind());
            sum += touch(step.getKernel());
            for (const auto entry : step.getMetadata()) {
                sum += touch(entry.getName()) + touch(entry.getValue());
            }
            sum += sample.getStartCycle() + sample.getEndCycle();
        }
    }
    return sum;
}

}  // namespace ipu_package::fixtures
