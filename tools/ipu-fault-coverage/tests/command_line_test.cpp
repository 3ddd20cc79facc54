/*
 * Checks parse_command_line, which turns the arguments into CoverageOptions or into one sentence
 * saying what is wrong. With no arguments it measures with the default sample, jobs 0 and no
 * shard. Each option takes the next argument as its value. "merge" switches to merging and takes
 * every later argument as a shard file. The table of refusals fixes the exact text of each error.
 */
#include "ipu_fault_coverage/command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ipu_fault_coverage {
namespace {

// Lets each test pass a braced list of arguments.
std::expected<CoverageOptions, std::string> parse(std::vector<std::string_view> args) {
    return parse_command_line(args);
}

TEST(CommandLine, OptionsTakeTheirValues) {
    const auto defaults = parse({});
    ASSERT_TRUE(defaults.has_value());
    EXPECT_EQ(defaults->command, Command::measure);
    EXPECT_EQ(defaults->sample, SampleParameters{});
    EXPECT_EQ(defaults->sample.faults, default_faults);
    EXPECT_EQ(defaults->sample.seed, default_seed);
    // 0 is only the default; --jobs itself refuses anything outside 1 to 64.
    EXPECT_EQ(defaults->jobs, 0u);
    EXPECT_EQ(defaults->shard, std::nullopt);

    // The seed is read as hexadecimal after 0x, so 0xff becomes 255, and "2/3" becomes part 2 of 3
    // parts.
    const auto given = parse({"--jobs", "3", "--seed", "0xff", "--faults", "100000", "--goals",
                              "runners", "--defects", "4", "--shard", "2/3"});
    ASSERT_TRUE(given.has_value()) << given.error();
    EXPECT_EQ(given->sample,
              (SampleParameters{
                  .faults = 100000, .defects = 4, .seed = 255, .goals = HeldGoals::runners}));
    EXPECT_EQ(given->jobs, 3u);
    EXPECT_EQ(given->shard, (Shard{.index = 2, .count = 3}));
    // --help parses on its own and sets the help flag.
    EXPECT_TRUE(parse({"--help"})->help);
}

// After "merge" every argument is a file, even one that looks like an option.
TEST(CommandLine, MergeTakesEveryArgumentAfterItAsAShardFile) {
    const auto merge = parse({"merge", "a.json", "--faults", "b.json"});
    ASSERT_TRUE(merge.has_value()) << merge.error();
    EXPECT_EQ(merge->command, Command::merge);
    EXPECT_EQ(merge->shard_files, (std::vector<std::string>{"a.json", "--faults", "b.json"}));
}

TEST(CommandLine, WrongArgumentsAreRefusedWithASentence) {
    struct Case {
        std::vector<std::string_view> args;
        std::string_view error;
    };
    // Numbers must be written without a leading zero or sign, so "012" and "01/3" fail though 12
    // and 1 are in range, and a seed of 2^64 overflows. The shard text is taken as given, so a
    // leading space or a trailing newline makes it not K/N; the newline shows escaped as \n in the
    // message. A part too big to hold is reported as not K/N rather than out of range.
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
        {{"--shard"}, "--shard needs a value"},
        {{"--shard", "0/3"}, "--shard \"0/3\" names no part (K/N needs 1 <= K <= N <= 100000)"},
        {{"--shard", "4/3"}, "--shard \"4/3\" names no part (K/N needs 1 <= K <= N <= 100000)"},
        {{"--shard", "1/0"}, "--shard \"1/0\" names no part (K/N needs 1 <= K <= N <= 100000)"},
        {{"--shard", "1/100001"},
         "--shard \"1/100001\" names no part (K/N needs 1 <= K <= N <= 100000)"},
        {{"--shard", "x"}, "--shard \"x\" is not K/N, part K of N parts"},
        {{"--shard", ""}, "--shard \"\" is not K/N, part K of N parts"},
        {{"--shard", "3"}, "--shard \"3\" is not K/N, part K of N parts"},
        {{"--shard", "1/"}, "--shard \"1/\" is not K/N, part K of N parts"},
        {{"--shard", "/3"}, "--shard \"/3\" is not K/N, part K of N parts"},
        {{"--shard", "1/3/3"}, "--shard \"1/3/3\" is not K/N, part K of N parts"},
        {{"--shard", "01/3"}, "--shard \"01/3\" is not K/N, part K of N parts"},
        {{"--shard", "-1/3"}, "--shard \"-1/3\" is not K/N, part K of N parts"},
        {{"--shard", " 1/3"}, "--shard \" 1/3\" is not K/N, part K of N parts"},
        {{"--shard", "1/3\n"}, "--shard \"1/3\\n\" is not K/N, part K of N parts"},
        {{"--shard", "99999999999999999999/3"},
         "--shard \"99999999999999999999/3\" is not K/N, part K of N parts"},
        {{"merge"}, "merge needs the shard files to merge"},
    };
    for (const Case& c : cases) {
        const auto parsed = parse(c.args);
        // ASSERT ends the loop at the first case that parses, printing the error it was expected
        // to give.
        ASSERT_FALSE(parsed.has_value()) << c.error;
        EXPECT_EQ(parsed.error(), c.error);
    }
}

}  // namespace
}  // namespace ipu_fault_coverage
