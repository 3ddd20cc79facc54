/*
 * Tests device_config_setting and open_device. The setting reads the host-write jitter bound and
 * seed, the simulated fault, and the fault activation file from the environment into a
 * DeviceConfig. open_device refuses the same values. config_for sets the given variables through a
 * ScopedEnvironment covering device_variables and reads the setting while that environment is
 * alive. A refusal carries the variable, its value as given and a problem text.
 */
#include "ipu_runner/device_settings.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../runner_endings.hpp"

namespace ipu_runner {
namespace {

using ipu_runner_testing::device_variables;
using ipu_runner_testing::Variables;
using ipu_sim::FaultSpec;
using test_support::ScopedEnvironment;

// When IPU_HOST_WRITE_JITTER_SEED is unset, the config takes this seed.
constexpr std::uint64_t default_seed = ipu_sim::default_host_write_jitter_seed;

// This is the full problem text for any fault value that is neither a catalogue name nor parses as
// <site>:<kind>. A refusal for a known site with an unknown kind reuses its tail from the ';' on.
const std::string not_a_fault =
    "not a fault: neither a name of the catalogue nor <site>:<kind>[,<key>=<value>]...; the "
    "named faults are route-lane-stuck, route-row-stuck, h2d-packet-drop, h2d-packet-duplicate, "
    "h2d-late-landing, exchange-drop, exchange-bit-flip, multicast-receiver-drop, "
    "sram-address-alias, compute-bit-flip, skipped-sync, fp16-accumulation, "
    "profile-missing-tile, profile-missing-kind, profile-zero-clock";

ipu_settings::Setting<ipu_sim::DeviceConfig> config_for(const Variables& variables) {
    const ScopedEnvironment environment(variables, device_variables);
    // The setting is read while `environment` is still alive, so it sees exactly `variables`.
    return device_config_setting();
}

TEST(DeviceSettings, UsableValuesReachTheConfig) {
    const struct {
        Variables variables;
        std::uint32_t max_us;
        std::uint64_t seed;
        std::optional<FaultSpec> fault;
        std::string activation_file;
    } cases[] = {
        {{}, 0, default_seed, std::nullopt, ""},
        {{{"IPU_HOST_WRITE_JITTER_MAX_US", "250"}}, 250, default_seed, std::nullopt, ""},
        {{{"IPU_HOST_WRITE_JITTER_MAX_US", "0"}, {"IPU_HOST_WRITE_JITTER_SEED", "42"}},
         0,
         42,
         std::nullopt,
         ""},
        {{{"IPU_HOST_WRITE_JITTER_MAX_US", "4294967294"},
          {"IPU_HOST_WRITE_JITTER_SEED", "18446744073709551615"}},
         4294967294u,
         18446744073709551615u,
         std::nullopt,
         ""},
        {{{"IPU_HOST_WRITE_JITTER_SEED", "0x6a09e667F3BCC909"}},
         0,
         0x6a09e667f3bcc909,
         std::nullopt,
         ""},
        {{{"IPU_HOST_WRITE_JITTER_MAX_US", "250"}, {"IPU_SIM_FAULT", "exchange-drop"}},
         250,
         default_seed,
         ipu_sim::parse_fault("exchange-drop").value(),
         ""},
        {{{"IPU_SIM_FAULT", "sram-decode:flip,bit=19,tile=3"},
          {"IPU_SIM_FAULT_ACTIVATION_FILE", "/tmp/activated"}},
         0,
         default_seed,
         FaultSpec{.site = ipu_sim::FaultSite::SramDecode,
                   .kind = ipu_sim::FaultKind::Flip,
                   .bit = 19,
                   .tile = 3},
         "/tmp/activated"},
    };
    for (const auto& c : cases) {
        const auto config = config_for(c.variables);
        ASSERT_TRUE(config.has_value()) << config.error().line();
        EXPECT_EQ(config->jitter.max_us, c.max_us);
        EXPECT_EQ(config->jitter.seed, c.seed);
        EXPECT_EQ(config->fault, c.fault);
        EXPECT_EQ(config->fault_activation_file, c.activation_file);
        // Step recording is on in every case, whatever the variables say.
        EXPECT_TRUE(config->record_steps);
    }
}

TEST(DeviceSettings, EveryCatalogueNameSelectsItsFault) {
    for (const ipu_sim::FaultPreset& preset : ipu_sim::fault_presets()) {
        // Each preset's name must give the same fault as parsing the preset's own text.
        const auto config = config_for({{"IPU_SIM_FAULT", std::string(preset.name)}});
        ASSERT_TRUE(config.has_value()) << config.error().line();
        EXPECT_EQ(config->fault, ipu_sim::parse_fault(preset.text).value()) << preset.name;
    }
}

// Device variables that are refused; the last one set is the one refused.
struct Refusal {
    Variables variables;
    std::string problem;
};

// The device's variables follow the grammar of every other runner setting: no
// leading zeros, no blanks, no empty values, "0x" in lower case.
TEST(DeviceSettings, RefusedValuesNameTheVariableAndTheValue) {
    // The limits are off by one: 4294967295 is refused where 4294967294 passes, and 2^64 overflows
    // the seed. A trailing newline or a leading blank makes a value not a number. Catalogue names
    // are case-sensitive, and neither "none" nor an empty value turns the fault off.
    const Refusal refusals[] = {
        {{{"IPU_HOST_WRITE_JITTER_MAX_US", "007"}}, "written with a leading zero"},
        {{{"IPU_HOST_WRITE_JITTER_MAX_US", ""}}, "empty"},
        {{{"IPU_HOST_WRITE_JITTER_MAX_US", "4294967295"}},
         "above the largest allowed value 4294967294"},
        {{{"IPU_HOST_WRITE_JITTER_MAX_US", "-1"}}, "not an unsigned decimal number"},
        {{{"IPU_HOST_WRITE_JITTER_MAX_US", " 5"}}, "not an unsigned decimal number"},
        {{{"IPU_HOST_WRITE_JITTER_MAX_US", "1ms"}}, "not an unsigned decimal number"},
        {{{"IPU_HOST_WRITE_JITTER_MAX_US", "5"}, {"IPU_HOST_WRITE_JITTER_SEED", "007"}},
         "written with a leading zero"},
        {{{"IPU_HOST_WRITE_JITTER_MAX_US", "5"},
          {"IPU_HOST_WRITE_JITTER_SEED", "18446744073709551616"}},
         "above the largest allowed value 18446744073709551615"},
        {{{"IPU_HOST_WRITE_JITTER_SEED", "0x"}}, "no digits after 0x"},
        {{{"IPU_HOST_WRITE_JITTER_SEED", "0X10"}}, "upper-case 0X prefix; write 0x"},
        {{{"IPU_HOST_WRITE_JITTER_SEED", "12\n"}}, "not an unsigned decimal number"},
        {{{"IPU_SIM_FAULT", "cosmic-ray"}}, not_a_fault},
        {{{"IPU_SIM_FAULT", ""}}, not_a_fault},
        {{{"IPU_SIM_FAULT", "none"}}, not_a_fault},
        {{{"IPU_SIM_FAULT", "Route-Lane-Stuck"}}, not_a_fault},
        {{{"IPU_SIM_FAULT", "sync:flip"}},
         "site sync has no kind \"flip\"" + not_a_fault.substr(not_a_fault.find(';'))},
        // The jitter settings are read before the fault.
        {{{"IPU_SIM_FAULT", "cosmic-ray"}, {"IPU_HOST_WRITE_JITTER_SEED", "x"}},
         "not an unsigned decimal number"},
    };
    for (const Refusal& refusal : refusals) {
        // Each Refusal lists the refused variable last, so that pair is the one the error must
        // name.
        const auto& [variable, value] = refusal.variables.back();
        const auto config = config_for(refusal.variables);
        ASSERT_FALSE(config.has_value()) << variable << "=" << value;
        EXPECT_EQ(config.error().variable, variable);
        EXPECT_EQ(config.error().value, value);
        EXPECT_EQ(config.error().problem, refusal.problem) << variable << "=" << value;
    }
    // Like every setting's, the line quotes the value as it was given.
    EXPECT_EQ(config_for({{"IPU_HOST_WRITE_JITTER_SEED", "12\n"}}).error().line(),
              "IPU_HOST_WRITE_JITTER_SEED=\"12\\n\": not an unsigned decimal number");
}

TEST(DeviceSettings, OpenDeviceRefusesWhatTheSettingsRefuse) {
    const ScopedEnvironment environment({{"IPU_HOST_WRITE_JITTER_MAX_US", "007"}},
                                        device_variables);
    // The refused jitter bound stops open_device too, and its error names the same variable and
    // value as the setting's error.
    const auto device = open_device();
    ASSERT_FALSE(device.has_value());
    EXPECT_EQ(device.error().variable, "IPU_HOST_WRITE_JITTER_MAX_US");
    EXPECT_EQ(device.error().value, "007");
}

}  // namespace
}  // namespace ipu_runner
