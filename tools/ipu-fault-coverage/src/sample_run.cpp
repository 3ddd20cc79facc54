/*
 * Draws a sample's faults and defects into one ordered list of suite runs, then runs that list on
 * a pool of worker threads. draw_sample depends only on its parameters, so the merge step can
 * redraw the same list to check shards against it. run_sample stores each outcome at its run
 * index, whatever order the workers finish in.
 */
#include "ipu_fault_coverage/sample_run.hpp"

#include <mutex>
#include <optional>
#include <thread>

#include "ipu_fault_coverage/fault_sample.hpp"
#include "ipu_random/scenario_generator.hpp"

namespace ipu_fault_coverage {

DrawnSample draw_sample(const SampleParameters& parameters) {
    DrawnSample sample{.faults = draw_faults(parameters.faults, parameters.seed),
                       .defects = draw_defects(parameters.defects, parameters.seed),
                       .runs = {}};
    std::vector<SuiteRunRequest>& runs = sample.runs;
    // Each run's power-on seed mixes the sample seed with the run's place in the list, read before
    // the push: run 0 uses seed ^ 0, and run 1 uses seed ^ (1 << 32) ^ 1.
    const auto power_on_seed = [&] {
        const std::uint64_t place = runs.size();
        return ipu_random::ScenarioGenerator::from_seed(parameters.seed ^ (place << 32) ^ place)
            .next_u64();
    };
    for (const ipu_sim::FaultSpec& fault : sample.faults) {
        runs.push_back({fault, power_on_seed(), false});
    }
    // Defect runs follow all fault runs, and report_sample relies on this to tell them apart by
    // index.
    for (const CardDefect& defect : sample.defects) {
        runs.push_back({defect.fault, power_on_seed(), true});
    }
    return sample;
}

std::expected<std::vector<FaultOutcome>, std::string> run_sample(
    const SuiteLauncher& launcher, const std::vector<SuiteRunRequest>& runs, unsigned jobs,
    ProgressLine& progress) {
    std::vector<FaultOutcome> outcomes(runs.size());
    std::mutex mutex;
    std::size_t next = 0;
    std::size_t done = 0;
    std::size_t survivors = 0;
    std::optional<std::string> error;

    // Each worker claims the next index under the lock, runs the suite without holding it so that
    // runs overlap, then takes the lock again to store the outcome and update progress. After the
    // first failure no new run starts, and that first failure is the one returned.
    const auto work = [&] {
        while (true) {
            std::size_t index;
            {
                const std::lock_guard lock(mutex);
                if (error || next == runs.size()) {
                    return;
                }
                index = next++;
            }
            // Directory 0 is the run without a fault.
            auto run = launcher.run(runs[index], index + 1);
            const std::lock_guard lock(mutex);
            if (!run) {
                error = error.value_or(run.error());
                return;
            }
            FaultOutcome& outcome = outcomes[index];
            outcome = {*runs[index].fault, runs[index].power_on_seed, std::move(run->activation),
                       std::move(run->failures)};
            survivors += outcome.activated() && !outcome.caught() ? 1 : 0;
            progress.update(++done, survivors);
        }
    };
    std::vector<std::jthread> workers;
    for (unsigned job = 0; job < jobs; ++job) {
        workers.emplace_back(work);
    }
    // Destroying the jthreads joins them, so every worker has stopped before error and outcomes
    // are read.
    workers.clear();
    if (error) {
        return std::unexpected(*error);
    }
    return outcomes;
}

}  // namespace ipu_fault_coverage
