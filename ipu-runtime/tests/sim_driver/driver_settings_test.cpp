/*
 * Checks how the simulated card's driver turns its environment variables into a device
 * configuration, and what a card opened under them does. Each case sets variables inside a
 * ScopedEnvironment and asks simulated_card_config() or ipu_card::open_card() for the result while
 * the scope lives. The result is then compared with the expected jitter, seed and fault, or with
 * the refusal's variable, value and problem text. The later tests open real simulated cards to
 * show that a power-on seed reproduces memory contents and that an activation file collects one
 * line per card whose fault fires.
 */
#include "ipu_sim_driver/driver_settings.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ipu_card/open_card.hpp"
#include "ipu_sim/device.hpp"
#include "test_support/scoped_environment.hpp"
#include "test_support/temp_dir.hpp"

namespace ipu_sim_driver {
namespace {

using ipu_sim::FaultSpec;
using test_support::ScopedEnvironment;
using Variables = std::vector<std::pair<std::string, std::string>>;

// Every variable the driver reads.
const std::vector<std::string> driver_variables = {
    "IPU_HOST_WRITE_JITTER_MAX_US", "IPU_HOST_WRITE_JITTER_SEED", "IPU_SIM_FAULT",
    "IPU_SIM_POWER_ON_SEED", "IPU_SIM_FAULT_ACTIVATION_FILE"};

// The seed the config holds when IPU_HOST_WRITE_JITTER_SEED is not set.
constexpr std::uint64_t default_seed = ipu_sim::default_host_write_jitter_seed;

// The whole problem text for an IPU_SIM_FAULT value that neither names a catalogue entry nor
// parses; the sync:flip refusal reuses its tail from the first ';' on, so only the part before it
// differs.
const std::string not_a_fault =
    "not a fault: neither a name of the catalogue nor <site>:<kind>[,<key>=<value>]...; the "
    "named faults are route-lane-stuck, route-row-stuck, h2d-packet-drop, h2d-packet-duplicate, "
    "h2d-late-landing, exchange-drop, exchange-bit-flip, multicast-receiver-drop, "
    "sram-address-alias, compute-bit-flip, skipped-sync, fp16-accumulation, "
    "profile-missing-tile, profile-missing-kind, profile-zero-clock";

// Reads the driver's settings while the scope holds `variables`, passing driver_variables as the
// names the scope manages, and returns the result before the scope ends.
ipu_settings::Setting<ipu_sim::DeviceConfig> config_for(const Variables& variables) {
    const ScopedEnvironment environment(variables, driver_variables);
    return simulated_card_config();
}

TEST(DriverSettings, UsableValuesReachTheConfig) {
    // Each row lists the variables set, then the jitter bound, seed and fault the config must
    // hold. 4294967294 is the largest jitter bound accepted, and the refusals show 4294967295
    // refused, while the seed takes the full 64-bit range. After a lowercase 0x the digits may be
    // of either case, as 0x6a09e667F3BCC909 shows.
    const struct {
        Variables variables;
        std::uint32_t max_us;
        std::uint64_t seed;
        std::optional<FaultSpec> fault;
    } cases[] = {
        {{}, 0, default_seed, std::nullopt},
        {{{"IPU_HOST_WRITE_JITTER_MAX_US", "250"}}, 250, default_seed, std::nullopt},
        {{{"IPU_HOST_WRITE_JITTER_MAX_US", "0"}, {"IPU_HOST_WRITE_JITTER_SEED", "42"}},
         0,
         42,
         std::nullopt},
        {{{"IPU_HOST_WRITE_JITTER_MAX_US", "4294967294"},
          {"IPU_HOST_WRITE_JITTER_SEED", "18446744073709551615"}},
         4294967294u,
         18446744073709551615u,
         std::nullopt},
        {{{"IPU_HOST_WRITE_JITTER_SEED", "0x6a09e667F3BCC909"}},
         0,
         0x6a09e667f3bcc909,
         std::nullopt},
        {{{"IPU_HOST_WRITE_JITTER_MAX_US", "250"}, {"IPU_SIM_FAULT", "exchange-drop"}},
         250,
         default_seed,
         ipu_sim::parse_fault("exchange-drop").value()},
        {{{"IPU_SIM_FAULT", "sram-decode:flip,bit=19,tile=3"}},
         0,
         default_seed,
         FaultSpec{.site = ipu_sim::FaultSite::SramDecode,
                   .kind = ipu_sim::FaultKind::Flip,
                   .bit = 19,
                   .tile = 3}},
    };
    for (const auto& c : cases) {
        const auto config = config_for(c.variables);
        // On a refusal the streamed message is the error's own line, which names the variable and
        // its value.
        ASSERT_TRUE(config.has_value()) << config.error().line();
        EXPECT_EQ(config->jitter.max_us, c.max_us);
        EXPECT_EQ(config->jitter.seed, c.seed);
        EXPECT_EQ(config->fault, c.fault);
        // Expected on for every row, whatever the variables.
        EXPECT_TRUE(config->record_steps);
    }
}

// Every preset's name, set alone, must give the same fault as parsing the preset's text, so a name
// and its text cannot disagree.
TEST(DriverSettings, EveryCatalogueNameSelectsItsFault) {
    for (const ipu_sim::FaultPreset& preset : ipu_sim::fault_presets()) {
        const auto config = config_for({{"IPU_SIM_FAULT", std::string(preset.name)}});
        ASSERT_TRUE(config.has_value()) << config.error().line();
        EXPECT_EQ(config->fault, ipu_sim::parse_fault(preset.text).value()) << preset.name;
    }
}

// Device variables that are refused; the last one set is the one refused.
struct Refusal {
    Variables variables;
    // The exact problem sentence, without the variable or value, which the error carries in their
    // own fields.
    std::string problem;
};

// The device's variables follow the grammar of every other runner setting: no
// leading zeros, no blanks, no empty values, "0x" in lower case.
TEST(DriverSettings, RefusedValuesNameTheVariableAndTheValue) {
    // Empty values, leading blanks, trailing newlines and changed case are all refused, and "none"
    // does not turn the fault off. In the last row the fault is bad too, yet the seed is reported
    // because the jitter settings are read first; the seed sits last so that back() in the loop
    // picks it.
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
        {{{"IPU_SIM_POWER_ON_SEED", "01"}}, "written with a leading zero"},
        {{{"IPU_SIM_POWER_ON_SEED", ""}}, "empty"},
        {{{"IPU_SIM_FAULT", "sync:flip"}},
         "site sync has no kind \"flip\"" + not_a_fault.substr(not_a_fault.find(';'))},
        // The jitter settings are read before the fault.
        {{{"IPU_SIM_FAULT", "cosmic-ray"}, {"IPU_HOST_WRITE_JITTER_SEED", "x"}},
         "not an unsigned decimal number"},
    };
    for (const Refusal& refusal : refusals) {
        // The loop takes the last listed variable as the refused one, which is why each row puts
        // its refused variable at the end.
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

// open_card must report the same variable and value that the settings refuse, instead of opening a
// card with them.
TEST(DriverSettings, OpenCardRefusesWhatTheSettingsRefuse) {
    const ScopedEnvironment environment({{"IPU_HOST_WRITE_JITTER_MAX_US", "007"}},
                                        driver_variables);
    const auto card = ipu_card::open_card();
    ASSERT_FALSE(card.has_value());
    EXPECT_EQ(card.error().variable, "IPU_HOST_WRITE_JITTER_MAX_US");
    EXPECT_EQ(card.error().value, "007");
}

// The first bytes of tile 5's SRAM and of a fresh host buffer, as a card opened
// with `variables` holds them at power-on, and the card's own line for itself.
struct PowerOnState {
    std::vector<std::uint8_t> sram;
    std::vector<std::uint8_t> host_buffer;
    // Because the defaulted operator== compares this too, two settings that give equal states must
    // also give equal identities.
    std::string identity;

    friend bool operator==(const PowerOnState&, const PowerOnState&) = default;
};

// Opens a card with `variables`, then reads 64 bytes of tile 5 from address 0 and the 64 bytes of
// a newly created host buffer, before anything is written to either.
PowerOnState power_on_state(const Variables& variables) {
    const ScopedEnvironment environment(variables, driver_variables);
    auto card = ipu_card::open_card();
    const auto sram = (*card)->host_read(5, 0, 64);
    const auto buffer = (*card)->host_buffer((*card)->create_host_buffer(64));
    return {*sram, {buffer.begin(), buffer.end()}, (*card)->identity()};
}

TEST(DriverSettings, ThePowerOnSeedReproducesWhatMemoriesHeldAndTheCardNamesIt) {
    const PowerOnState seeded = power_on_state({{"IPU_SIM_POWER_ON_SEED", "0x5eed"}});
    // 0x5eed is 24301 in decimal (5*4096 + 14*256 + 14*16 + 13), so both spellings must give the
    // same bytes. Through operator== they must also give the same identity, which therefore spells
    // the seed in hex either way.
    EXPECT_EQ(seeded, power_on_state({{"IPU_SIM_POWER_ON_SEED", "24301"}}));
    EXPECT_EQ(seeded.identity, "simulated C600, power-on seed 0x5eed");
    // A seed one higher must change the SRAM bytes, and one seed must not fill SRAM and host
    // buffers with the same bytes.
    EXPECT_NE(seeded.sram, power_on_state({{"IPU_SIM_POWER_ON_SEED", "0x5eee"}}).sram);
    EXPECT_NE(seeded.sram, seeded.host_buffer);
    // Without a seed, every card powers on with bytes of its own.
    EXPECT_NE(power_on_state({}).sram, power_on_state({}).sram);
}

TEST(DriverSettings, TheFirstActivationOfEachCardIsAppendedToTheActivationFile) {
    test_support::TempDir dir;
    const std::string file = dir.file("activated");
    // Opens one card with the fault and the activation file, then writes 8 bytes to tile 1 at
    // 0x100 twice with a fence after each, so the fault fires more than once on one card.
    const auto run_card = [&](const char* fault) {
        const ScopedEnvironment environment(
            {{"IPU_SIM_FAULT", fault}, {"IPU_SIM_FAULT_ACTIVATION_FILE", file}}, driver_variables);
        auto card = ipu_card::open_card();
        for (int round = 0; round < 2; ++round) {
            const std::vector<std::uint8_t> bytes(8, static_cast<std::uint8_t>(round));
            ASSERT_TRUE((*card)->host_write(1, 0x100, bytes).has_value());
            (*card)->fence();
        }
    };
    // Each of the first two cards fires on both of its writes but adds only one line. The third
    // card's fault is limited to tile 7, which no write reaches, so it adds nothing.
    run_card("h2d-payload:drop");
    run_card("h2d-payload:drop");
    run_card("h2d-payload:drop,tile=7");

    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string line =
        "ipu-sim: injected fault h2d-payload:drop: H2D packet for tile 1 address 0x100 (8 bytes) "
        "dropped\n";
    // Two identical lines: one per card, appended, not one per write.
    EXPECT_EQ(text.str(), line + line);
}

}  // namespace
}  // namespace ipu_sim_driver
