/*
 * When the program-end trigger fires, keeps the last superstep's exchange and host sends, and
 * hands them out once through take_late_exchange.
 */
#include "early_program_end.hpp"

#include <utility>

namespace ipu_sim {

std::optional<Superstep> EarlyProgramEnd::take_late_exchange() {
    return std::exchange(late_, std::nullopt);
}

bool EarlyProgramEnd::ends_before_exchange(const Superstep& step) {
    if (!faults_.fires(FaultSite::ProgramEnd)) {
        return false;
    }
    if (!step.exchange.empty() || !step.host_sends.empty()) {
        faults_.changed("program returned before its last exchange had landed");
    }
    // The compute part is left empty, so only the data movement is replayed.
    late_ = Superstep{step.operation, {}, step.exchange, step.host_sends};
    return true;
}

}  // namespace ipu_sim
