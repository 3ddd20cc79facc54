/*
 * Runs a runner's body and turns its outcome into one printed line and an exit status: a success
 * line goes to `out` with the passed status, a RunnerFailure's line goes to `err` with its own
 * status, and any exception goes to `err` as an internal error.
 */
#include "ipu_runner/runner_main.hpp"

#include <exception>

namespace ipu_runner {

// Both overloads give the failed status and a line naming the refused step, followed by the
// error's debug text.
RunnerFailure RunnerFailure::device(std::string_view step, const ipu_card::CardError& error) {
    return RunnerFailure(ExitStatus::failed,
                         "device refused " + std::string(step) + ": " + error.debug());
}

RunnerFailure RunnerFailure::device(std::string_view step,
                                    const ipu_exchange::ExchangeError& error) {
    return RunnerFailure(ExitStatus::failed,
                         "device refused " + std::string(step) + ": " + error.debug());
}

int runner_main(std::string_view runner, const std::function<RunnerOutcome()>& body,
                std::ostream& out, std::ostream& err) noexcept {
    const auto report = [runner](std::ostream& stream, ExitStatus status, std::string_view lead,
                                 std::string_view line) {
        // Swallowing a stream exception keeps runner_main noexcept; the status is returned whether
        // or not the line was written.
        try {
            stream << runner << ": " << lead << line << '\n' << std::flush;
        } catch (...) {
            // Nothing more can be said when the stream itself throws.
        }
        return static_cast<int>(status);
    };
    try {
        const RunnerOutcome outcome = body();
        if (!outcome) {
            return report(err, outcome.error().status, "", outcome.error().line);
        }
        return report(out, ExitStatus::passed, "", *outcome);
    } catch (const std::exception& error) {
        return report(err, ExitStatus::internal_error, "internal error: ", error.what());
    } catch (...) {
        return report(err, ExitStatus::internal_error, "internal error: ", "unknown exception");
    }
}

}  // namespace ipu_runner
