/*
 * Tests the settings readers that work from environment variables. Each case sets or clears one
 * variable through a ScopedEnvironment for that case's scope, then checks what read_variable, the
 * typed readers and setting_conflict return. An unset variable reads as no value, and a set but
 * empty one is an error. Each error keeps the raw value and renders it in line() as NAME="value":
 * reason, escaping and shortening the value as the later cases show.
 */
#include "ipu_settings/settings.hpp"

#include <gtest/gtest.h>

#include "test_support/scoped_environment.hpp"

namespace ipu_settings {
namespace {

using test_support::ScopedEnvironment;

// Every case uses this one name; the variable is set or cleared only while that case's
// ScopedEnvironment is alive.
constexpr const char* variable = "IPU_RUNNER_TEST_SETTING";

TEST(Settings, AbsentVariablesGiveNothingAndSwitchesOff) {
    // The second list names the variables to clear, so every reader sees this one as unset.
    const ScopedEnvironment cleared({}, {variable});
    EXPECT_EQ(read_variable(variable), std::nullopt);
    EXPECT_EQ(decimal_setting(variable, 10).value(), std::nullopt);
    EXPECT_EQ(tile_list_setting(variable).value(), std::nullopt);
    // An unset switch reads as off, not as missing.
    EXPECT_EQ(switch_setting(variable).value(), false);
}

TEST(Settings, EmptyValueIsSetAndRefused) {
    const ScopedEnvironment set({{std::string(variable), ""}});
    EXPECT_EQ(read_variable(variable), "");
    const auto bytes = decimal_setting(variable, 10);
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error().line(), "IPU_RUNNER_TEST_SETTING=\"\": empty");
    // An empty switch is refused, not read as off.
    EXPECT_FALSE(switch_setting(variable).has_value());
}

TEST(Settings, ParsedValues) {
    {
        const ScopedEnvironment set({{std::string(variable), "0x60000"}});
        // number_setting accepts the hex form, so "0x60000" gives 393216.
        EXPECT_EQ(number_setting(variable, 638976).value(), 0x60000u);
    }
    {
        const ScopedEnvironment set({{std::string(variable), "1471,274"}});
        EXPECT_EQ(tile_list_setting(variable).value(), (std::vector<std::uint16_t>{1471, 274}));
        // Two tiles parse as a list but are refused where a single tile is expected.
        EXPECT_FALSE(tile_setting(variable).has_value());
    }
}

TEST(Settings, ErrorLineNamesVariableAndQuotedRawValue) {
    // The value mixes a newline, a 0xff byte and a double quote to show how line() escapes them.
    const ScopedEnvironment set({{std::string(variable), "12\n\xff\"x"}});
    const auto bytes = decimal_setting(variable, 100);
    ASSERT_FALSE(bytes.has_value());
    // error().value keeps the raw bytes unchanged; only line() escapes them.
    EXPECT_EQ(bytes.error().value, "12\n\xff\"x");
    // The newline and the quote are backslash-escaped, while the 0xff byte passes through as it
    // is.
    EXPECT_EQ(bytes.error().line(),
              "IPU_RUNNER_TEST_SETTING=\"12\\n\xff\\\"x\": not an unsigned decimal number");
}

TEST(Settings, LongValueIsShortenedOnItsLine) {
    // 1000 digits are too many for a tile number and too long to show whole on an error line.
    const std::string long_value(1000, '9');
    const ScopedEnvironment set({{std::string(variable), long_value.c_str()}});
    const auto tile = tile_setting(variable);
    ASSERT_FALSE(tile.has_value());
    EXPECT_EQ(tile.error().value, long_value);
    const std::string line = tile.error().line();
    EXPECT_LT(line.size(), 300u);
    // The line shows only a 160-byte prefix and states the full length.
    EXPECT_NE(line.find("(first 160 of 1000 bytes)"), std::string::npos) << line;
}

TEST(Settings, ConflictShowsTheValueAsGiven) {
    const ScopedEnvironment set({{std::string(variable), "0x9c000"}});
    // setting_conflict builds an error from the variable's current value and a caller's reason,
    // for a value that parses but clashes with something else.
    const SettingError error = setting_conflict(variable, "runs past the end of SRAM");
    EXPECT_EQ(error.line(), "IPU_RUNNER_TEST_SETTING=\"0x9c000\": runs past the end of SRAM");
}

}  // namespace
}  // namespace ipu_settings
