/*
 * Launches runners with the suite's host-write jitter settings forwarded under the runner's own
 * names. host_test adds those settings to the caller's overrides and launches the host exchange
 * runner.
 */
#include "host_test_and_jitter.hpp"

#include <cstdlib>

#include "ipu_runner_contract/names.hpp"
#include "ipu_runner_contract/suite_settings.hpp"
#include "launch.hpp"

namespace hardware_suite {

namespace contract = ipu_runner_contract;
namespace {

void forward(RunnerCommand& command, const char* suite_name, const char* runner_name) {
    // When the suite variable is unset, the runner setting is left unset too, so the runner's
    // default applies.
    if (const char* value = std::getenv(suite_name)) {
        command.set(runner_name, value);
    }
}

}  // namespace

void configure_host_write_jitter(RunnerCommand& command) {
    forward(command, contract::test_host_write_jitter_max_us, contract::host_write_jitter_max_us);
    forward(command, contract::test_host_write_jitter_seed, contract::host_write_jitter_seed);
}

int host_test(const std::vector<EnvironmentOverride>& environment) {
    RunnerCommand command(contract::host_runner);
    for (const EnvironmentOverride& setting : environment) {
        command.set(setting.name, setting.value);
    }
    configure_host_write_jitter(command);
    // Returns the wait status that run_runner returns.
    return run_runner(command, "launch host exchange test runner");
}

}  // namespace hardware_suite
