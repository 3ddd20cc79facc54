/*
 * Builds the simulated card's DeviceConfig from the runner's environment: host-write jitter, an
 * optional fault, the power-on seed and a sink for fault activation lines. Each helper returns a
 * Setting that carries a SettingError on bad input. simulated_card_config reads them in the order
 * jitter, fault, seed and returns the first error. The sink reads its file name once, when the
 * config is built, and keeps it for every line it writes.
 */
#include "ipu_sim_driver/driver_settings.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "ipu_runner_contract/names.hpp"
#include "ipu_try/try.hpp"

namespace ipu_sim_driver {

namespace contract = ipu_runner_contract;
using ipu_settings::Setting;
using ipu_settings::SettingError;

namespace {

// Passed to number_setting as the seed's bound, so a seed may take any 64-bit value.
constexpr std::uint64_t any_u64 = std::numeric_limits<std::uint64_t>::max();

Setting<ipu_sim::HostWriteJitter> host_write_jitter_setting() {
    const auto max_us =
        ipu_settings::decimal_setting(contract::host_write_jitter_max_us, max_host_write_jitter_us);
    IPU_TRY(max_us);
    const auto seed = ipu_settings::number_setting(contract::host_write_jitter_seed, any_u64);
    IPU_TRY(seed);
    // An unset maximum gives 0, and an unset seed gives default_host_write_jitter_seed; either may
    // be set without the other.
    return ipu_sim::HostWriteJitter{
        .max_us = static_cast<std::uint32_t>(max_us->value_or(0)),
        .seed = seed->value_or(ipu_sim::default_host_write_jitter_seed),
    };
}

Setting<std::optional<ipu_sim::FaultSpec>> fault_setting() {
    const std::optional<std::string> text = ipu_settings::read_variable(contract::sim_fault);
    // With the variable unset the card has no fault, which is not an error.
    if (!text) {
        return std::nullopt;
    }
    auto fault = ipu_sim::parse_fault(*text);
    if (!fault) {
        std::string problem = fault.error() + "; the named faults are ";
        for (const ipu_sim::FaultPreset& preset : ipu_sim::fault_presets()) {
            problem += std::string(preset.name) + ", ";
        }
        // Drops the ", " after the last preset name, so "...are a, b, " becomes "...are a, b".
        problem.resize(problem.size() - 2);
        return std::unexpected(SettingError{contract::sim_fault, *text, std::move(problem)});
    }
    return std::optional{*fault};
}

Setting<std::uint64_t> power_on_seed_setting() {
    const auto seed = ipu_settings::number_setting(contract::sim_power_on_seed, any_u64);
    IPU_TRY(seed);
    // Tests whether the setting is present, not its value, so an explicit seed of 0 is kept.
    if (*seed) {
        return **seed;
    }
    // Without a seed each run draws a fresh one and cannot be reproduced; two 32-bit draws fill
    // the high and low halves.
    std::random_device entropy;
    return std::uint64_t{entropy()} << 32 | entropy();
}

void write_line(std::FILE* stream, std::string_view line) {
    std::fprintf(stream, "%.*s\n", static_cast<int>(line.size()), line.data());
    // Flushed at once so each line shows up even when the stream is buffered.
    std::fflush(stream);
}

// One line appended to `path` in one write, so that the lines of runners that
// share the file stay whole; best effort, since a lost line only makes a
// measurement count the fault as not activated.
bool append_line(const std::string& path, std::string_view line) {
    // O_APPEND makes every write go to the current end, even with other runners appending.
    // O_CLOEXEC keeps the descriptor out of processes this one execs.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const std::string text = std::string(line) + "\n";
    // A short write counts as a failure, as does a failing close.
    const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && whole;
}

// Standard error, and the activation file when one is named.
ipu_sim::FaultSink activation_sink() {
    const std::optional<std::string> file =
        ipu_settings::read_variable(contract::sim_fault_activation_file);
    return [file](std::string_view line) {
        write_line(stderr, line);
        // A failed append is reported on standard error only; the sink itself never fails.
        if (file && !append_line(*file, line)) {
            write_line(stderr, "ipu-sim: cannot record the activation in " + *file);
        }
    };
}

}  // namespace

Setting<ipu_sim::DeviceConfig> simulated_card_config() {
    const auto jitter = host_write_jitter_setting();
    IPU_TRY(jitter);
    const auto fault = fault_setting();
    IPU_TRY(fault);
    const auto power_on_seed = power_on_seed_setting();
    IPU_TRY(power_on_seed);
    return ipu_sim::DeviceConfig{
        .jitter = *jitter,
        .fault = *fault,
        .fault_sink = activation_sink(),
        .power_on_seed = *power_on_seed,
    };
}

}  // namespace ipu_sim_driver
