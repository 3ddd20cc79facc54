#include "ipu_fault_coverage/sample_run.hpp"

#include <mutex>
#include <optional>
#include <thread>

namespace ipu_fault_coverage {

std::expected<std::vector<FaultOutcome>, std::string> run_sample(
    const SuiteLauncher& launcher, const std::vector<ipu_sim::FaultSpec>& faults, unsigned jobs,
    ProgressLine& progress) {
    std::vector<FaultOutcome> outcomes(faults.size());
    std::mutex mutex;
    std::size_t next = 0;
    std::size_t done = 0;
    std::size_t survivors = 0;
    std::optional<std::string> error;

    const auto work = [&] {
        while (true) {
            std::size_t index;
            {
                const std::lock_guard lock(mutex);
                if (error || next == faults.size()) {
                    return;
                }
                index = next++;
            }
            // Directory 0 is the run without a fault.
            auto run = launcher.run(faults[index], index + 1);
            const std::lock_guard lock(mutex);
            if (!run) {
                error = error.value_or(run.error());
                return;
            }
            FaultOutcome& outcome = outcomes[index];
            outcome = {faults[index], std::move(run->activation), std::move(run->failures)};
            survivors += outcome.activated() && !outcome.caught() ? 1 : 0;
            progress.update(++done, survivors);
        }
    };
    std::vector<std::jthread> workers;
    for (unsigned job = 0; job < jobs; ++job) {
        workers.emplace_back(work);
    }
    workers.clear();
    if (error) {
        return std::unexpected(*error);
    }
    return outcomes;
}

}  // namespace ipu_fault_coverage
