/*
 * Runs whole host scenarios on the simulated device. Each settings set must pass on a healthy
 * device, both without jitter and with up to 250 µs, and the fault sink must stay silent. Each
 * injected fault must end in a failure whose line starts with the check that caught it.
 * run_on_device builds the device with the optional fault and a sink that collects reports, then
 * builds and runs the scenario on it.
 */
#include "host_run.hpp"

#include <gtest/gtest.h>

#include "ipu_sim/device.hpp"

namespace ipu_host_runner {
namespace {

// Pairs the runner's outcome with every report line the simulated fault produced.
struct Outcome {
    ipu_runner::RunnerOutcome outcome;
    std::vector<std::string> fault_reports;
};

Outcome run_on_device(const HostSettings& settings, std::string_view fault,
                      std::uint32_t jitter_us = 0) {
    // The sink captures result by reference, so result is declared before the device that calls
    // it.
    Outcome result{std::string(), {}};
    ipu_sim::Device device({
        .jitter = {.max_us = jitter_us, .seed = 11},
        .fault = fault.empty() ? std::nullopt : std::optional(ipu_sim::parse_fault(fault).value()),
        .fault_sink = [&](std::string_view line) { result.fault_reports.emplace_back(line); },
    });
    result.outcome = run_host_scenario(build_host_scenario(settings), device);
    return result;
}

// Fields in order: tiles, bytes, address, source, path, and whether the tiles send to the host.
const HostSettings local{{0}, 1024, 0, HostSource::host_write, HostPath::direct, false};
// 64 KiB at 0x60000 on tile 100.
const HostSettings high_address{{100}, 65536, 0x60000, HostSource::host_write, HostPath::direct,
                                false};
const HostSettings compute_relay{{0}, 4, 0, HostSource::host_write, HostPath::compute_relay, false};
const HostSettings initialized_relay{{0}, 1024, 0, HostSource::device_init, HostPath::relay, false};
// Three tiles, listed in a non-sorted order.
const HostSettings several_tiles{{1471, 274, 2},   64,   0, HostSource::host_write,
                                 HostPath::direct, false};

TEST(HostRun, PassesOnAHealthyDeviceWithAndWithoutJitter) {
    for (const HostSettings& settings :
         {local, high_address, compute_relay, initialized_relay, several_tiles}) {
        // The jitter seed is fixed at 11, so a jittered run repeats exactly.
        for (const std::uint32_t jitter_us : {0u, 250u}) {
            const Outcome result = run_on_device(settings, "", jitter_us);
            ASSERT_TRUE(result.outcome.has_value()) << result.outcome.error().line;
            EXPECT_TRUE(result.fault_reports.empty());
        }
    }
}

TEST(HostRun, InjectedFaultsEndInAMismatchNamingTheCheck) {
    // check is a prefix of the failure line; most cases give only the check name, and one spells
    // out the whole mismatch.
    const struct {
        const HostSettings* settings;
        std::string_view fault;
        std::string_view check;
    } cases[] = {
        {&local, "h2d-payload:drop", "D2H of the tile under test"},
        {&local, "h2d-late-landing", "host buffer range sent by the tile"},
        {&local, "route-lane-stuck", "D2H of the tile under test"},
        // The range across 0x80000 lands on the one across 64 KiB.
        {&local, "h2d-payload:wrap,bit=16",
         "D2H of the tile under test: first mismatch at tile 0 (physical 0, row 0 column 0 "
         "lane 0), address 0xff80: expected 0xa0, actual 0xb0 (bits 0x10); these bytes belong "
         "at address 0x7ff80"},
        // Reads from 0x1000 up come from 0x0 up.
        {&local, "d2h-payload:wrap,bit=12", "D2H of the tile under test"},
        {&local, "sram-decode:stuck-1,bit=19", "D2H of the tile under test"},
        {&high_address, "sram-address-alias", "address-alias sentinel"},
        {&several_tiles, "route-row-stuck", "D2H of the tile under test"},
        {&compute_relay, "sync:skip", "D2H of the relay tile"},
    };
    for (const auto& c : cases) {
        const Outcome result = run_on_device(*c.settings, c.fault);
        const std::string name(c.fault);
        ASSERT_FALSE(result.outcome.has_value()) << name << " went unnoticed";
        EXPECT_EQ(result.outcome.error().status, ipu_runner::ExitStatus::failed) << name;
        EXPECT_TRUE(result.outcome.error().line.starts_with(c.check))
            << name << ": " << result.outcome.error().line;
    }
}

}  // namespace
}  // namespace ipu_host_runner
