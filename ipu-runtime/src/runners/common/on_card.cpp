/*
 * Opens a card with `options` and runs `work` on it, returning the work's outcome; a failure to
 * open becomes the runner failure.
 */
#include "ipu_runner/on_card.hpp"

namespace ipu_runner {

RunnerOutcome on_card(const CardWork& work, const ipu_card::CardOptions& options) {
    auto card = ipu_card::open_card(options);
    if (!card) {
        return std::unexpected(RunnerFailure(card.error()));
    }
    RunnerOutcome outcome = work(**card);
    // Only failures with status failed get the card's identity appended; other statuses pass
    // through unchanged.
    if (!outcome && outcome.error().status == ExitStatus::failed) {
        outcome.error().line += "; on " + (*card)->identity();
    }
    return outcome;
}

}  // namespace ipu_runner
