#include "ipu_fault_coverage/command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ipu_fault_coverage {
namespace {

std::expected<CoverageOptions, std::string> parse(std::vector<std::string_view> args) {
    return parse_command_line(args);
}

TEST(CommandLine, OptionsTakeTheirValues) {
    const auto defaults = parse({});
    ASSERT_TRUE(defaults.has_value());
    EXPECT_EQ(defaults->faults, default_faults);
    EXPECT_EQ(defaults->seed, default_seed);
    EXPECT_EQ(defaults->jobs, 0u);

    EXPECT_EQ(defaults->goals, HeldGoals::all);

    const auto given =
        parse({"--jobs", "3", "--seed", "0xff", "--faults", "100000", "--goals", "runners"});
    ASSERT_TRUE(given.has_value()) << given.error();
    EXPECT_EQ(given->faults, 100000u);
    EXPECT_EQ(given->seed, 255u);
    EXPECT_EQ(given->jobs, 3u);
    EXPECT_EQ(given->goals, HeldGoals::runners);
    EXPECT_TRUE(parse({"--help"})->help);
}

TEST(CommandLine, WrongArgumentsAreRefusedWithASentence) {
    struct Case {
        std::vector<std::string_view> args;
        std::string_view error;
    };
    const Case cases[] = {
        {{"--faults"}, "--faults needs a value"},
        {{"--faults", "0"}, "--faults takes a number from 1 to 100000"},
        {{"--faults", "100001"}, "--faults takes a number from 1 to 100000"},
        {{"--faults", "012"}, "--faults takes a number from 1 to 100000"},
        {{"--jobs", "65"}, "--jobs takes a number from 1 to 64"},
        {{"--seed", "-1"},
         "--seed takes an unsigned 64-bit number, decimal or hexadecimal after 0x"},
        {{"--seed", "18446744073709551616"},
         "--seed takes an unsigned 64-bit number, decimal or hexadecimal after 0x"},
        {{"--goals", "some"}, "--goals takes all or runners"},
        {{"seed"}, "unknown argument \"seed\""},
    };
    for (const Case& c : cases) {
        const auto parsed = parse(c.args);
        ASSERT_FALSE(parsed.has_value()) << c.error;
        EXPECT_EQ(parsed.error(), c.error);
    }
}

}  // namespace
}  // namespace ipu_fault_coverage
