/*
 * Converts HeldGoals to and from its name, "all" or "runners"; held_goals_named gives nullopt for
 * any other text, and the match is exact, case included.
 */
#include "ipu_fault_coverage/sample_parameters.hpp"

namespace ipu_fault_coverage {

std::string_view held_goals_name(HeldGoals goals) {
    return goals == HeldGoals::all ? "all" : "runners";
}

std::optional<HeldGoals> held_goals_named(std::string_view name) {
    for (const HeldGoals goals : {HeldGoals::all, HeldGoals::runners}) {
        if (name == held_goals_name(goals)) {
            return goals;
        }
    }
    return std::nullopt;
}

}  // namespace ipu_fault_coverage
