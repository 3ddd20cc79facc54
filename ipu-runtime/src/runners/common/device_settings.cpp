/*
 * Reads the simulated device's settings from named variables and builds an ipu_sim::DeviceConfig,
 * then a Device, from them. Each reader returns either its value or the SettingError of the
 * setting that failed. device_config_setting stops at the first error, checking host-write jitter
 * before the fault.
 */
#include "ipu_runner/device_settings.hpp"

#include <limits>
#include <optional>
#include <string>

#include "ipu_runner_contract/names.hpp"

namespace ipu_runner {

namespace contract = ipu_runner_contract;
using ipu_settings::Setting;
using ipu_settings::SettingError;
namespace {

// A missing maximum gives a max_us of 0, and a missing seed gives default_host_write_jitter_seed;
// reader errors pass up unchanged.
Setting<ipu_sim::HostWriteJitter> host_write_jitter_setting() {
    const auto max_us =
        ipu_settings::decimal_setting(contract::host_write_jitter_max_us, max_host_write_jitter_us);
    if (!max_us) {
        return std::unexpected(max_us.error());
    }
    const auto seed = ipu_settings::number_setting(contract::host_write_jitter_seed,
                                                   std::numeric_limits<std::uint64_t>::max());
    if (!seed) {
        return std::unexpected(seed.error());
    }
    return ipu_sim::HostWriteJitter{
        .max_us = static_cast<std::uint32_t>(max_us->value_or(0)),
        .seed = seed->value_or(ipu_sim::default_host_write_jitter_seed),
    };
}

// An unset variable is not an error and means no fault. Text that parse_fault rejects becomes a
// SettingError holding the variable's name, its text, and the parser's message followed by the
// preset names.
Setting<std::optional<ipu_sim::FaultSpec>> fault_setting() {
    const std::optional<std::string> text = ipu_settings::read_variable(contract::sim_fault);
    if (!text) {
        return std::nullopt;
    }
    auto fault = ipu_sim::parse_fault(*text);
    if (!fault) {
        std::string problem = fault.error() + "; the named faults are ";
        for (const ipu_sim::FaultPreset& preset : ipu_sim::fault_presets()) {
            problem += std::string(preset.name) + ", ";
        }
        // Drops the ", " left after the last preset name.
        problem.resize(problem.size() - 2);
        return std::unexpected(SettingError{contract::sim_fault, *text, std::move(problem)});
    }
    return std::optional{*fault};
}

}  // namespace

Setting<ipu_sim::DeviceConfig> device_config_setting() {
    const auto jitter = host_write_jitter_setting();
    if (!jitter) {
        return std::unexpected(jitter.error());
    }
    const auto fault = fault_setting();
    if (!fault) {
        return std::unexpected(fault.error());
    }
    // An unset activation-file variable leaves fault_activation_file as an empty string.
    return ipu_sim::DeviceConfig{
        .jitter = *jitter,
        .fault = *fault,
        .fault_activation_file = ipu_settings::read_variable(contract::sim_fault_activation_file)
                                     .value_or(std::string{}),
    };
}

Setting<ipu_sim::Device> open_device() {
    auto config = device_config_setting();
    if (!config) {
        return std::unexpected(std::move(config.error()));
    }
    return ipu_sim::Device(std::move(*config));
}

}  // namespace ipu_runner
