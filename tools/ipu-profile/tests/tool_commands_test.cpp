// The ipu-profile executable on profiles written by the library's writer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ipu_package/profile_report.hpp>

#include "decoded_trace.hpp"
#include "ipu_profile/command_line.hpp"
#include "ipu_profile/json_forms.hpp"
#include "small_profile.hpp"
#include "support/profile_fixtures.hpp"
#include "tool_process.hpp"

namespace ipu_profile {
namespace {

using testing::read_file;
using testing::run_tool;
using testing::ToolRun;

// Each test gets a fresh temporary directory holding small.profile, written from the small report
// before the test body runs.
class ToolCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        ::ipu_package::fixtures::write_report_file(testing::small_report(), profile);
    }

    // Runs the executable with the directory passed along, so that bare names such as
    // small.profile in the cases below refer to files in it.
    ToolRun run(const std::vector<std::string>& args) { return run_tool(args, dir.path()); }

    // Declared before profile, which is initialised from it; swapping the two would call dir.file
    // on a directory not yet built.
    testing::TempDir dir;
    std::string profile = dir.file("small.profile");
};

// Counts newline characters, so a final line without one is not counted.
std::size_t line_count(const std::string& text) {
    return static_cast<std::size_t>(std::ranges::count(text, '\n'));
}

TEST_F(ToolCommands, SummaryPrintsTextOrJson) {
    const ToolRun text = run({"summary", profile});
    EXPECT_EQ(text.exit_code, 0) << text.err;
    EXPECT_EQ(text.err, "");
    // The span of 420 cycles is the distance from cycle 100 to cycle 520.
    EXPECT_NE(text.out.find("span              420 cycles (0.42 us), cycle 100 to 520\n"),
              std::string::npos)
        << text.out;

    // --top 1 trims costliest_steps to one entry, while the sample count stays the whole profile's
    // seven.
    const ToolRun json = run({"summary", "--json", "--top", "1", profile});
    EXPECT_EQ(json.exit_code, 0) << json.err;
    const Json parsed = Json::parse(json.out);
    EXPECT_EQ(parsed["samples"], 7);
    EXPECT_EQ(parsed["costliest_steps"].size(), 1u);

    // With -o the same text goes to the file instead of standard output.
    const ToolRun to_file = run({"summary", profile, "-o", dir.file("summary.txt")});
    EXPECT_EQ(to_file.exit_code, 0) << to_file.err;
    EXPECT_EQ(read_file(dir.file("summary.txt")), text.out);
}

TEST_F(ToolCommands, TraceCsvAndHtmlWriteTheirFiles) {
    const ToolRun trace = run({"trace", profile, "-o", dir.file("trace.pftrace")});
    EXPECT_EQ(trace.exit_code, 0) << trace.err;
    // Writing to a file prints nothing on either stream.
    EXPECT_EQ(trace.out + trace.err, "");
    // Packets, each in field 1 of the trace: 1 to start, 3 tiles, and a begin and an end
    // per sample.
    EXPECT_EQ(testing::decode_trace(read_file(dir.file("trace.pftrace")))
                  .trace.messages_named("packet")
                  .size(),
              1u + 3 + 2 * 7);

    const ToolRun csv = run({"csv", profile, "-o", dir.file("samples.csv")});
    EXPECT_EQ(csv.exit_code, 0) << csv.err;
    // One line more than the seven samples of the small profile.
    EXPECT_EQ(line_count(read_file(dir.file("samples.csv"))), 8u);

    const ToolRun html = run({"html", profile, "-o", dir.file("page.html")});
    EXPECT_EQ(html.exit_code, 0) << html.err;
    const std::string page = read_file(dir.file("page.html"));
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
    // The page's title is the profile's file name, not its full path.
    EXPECT_NE(page.find(R"("title":"small.profile")"), std::string::npos);
}

constexpr const char* all_commands[] = {"summary", "html", "csv", "trace"};

TEST_F(ToolCommands, AnInputThatCannotBeReadIsNamedWithTheReasonAndExitTwo) {
    struct Unreadable {
        std::string path;
        std::string reason;
    };
    std::vector<Unreadable> inputs = {
        {dir.file("missing.profile"), "No such file or directory"},
        {dir.path().string(), "Is a directory"},
        {dir.file("empty.profile"), "the file is empty"},
        {dir.file("loop.profile"), "Too many levels of symbolic links"},
    };
    // Leaves an empty file, which the tool rejects with its own reason rather than a system error
    // text.
    std::ofstream{inputs[2].path}.close();
    // A link named loop.profile that points at loop.profile, so resolving it never ends.
    std::filesystem::create_symlink("loop.profile", inputs[3].path);
    if (::geteuid() != 0) {  // the superuser reads whatever the mode says
        const std::string locked = dir.file("locked.profile");
        std::filesystem::copy_file(profile, locked);
        // With no permission bits at all, opening the file for reading fails for anyone but the
        // superuser.
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        inputs.push_back({locked, "Permission denied"});
    }
    for (const Unreadable& input : inputs) {
        for (const char* command : all_commands) {
            const ToolRun result = run({command, input.path, "-o", dir.file("out")});
            EXPECT_EQ(result.exit_code, 2) << command << " " << input.path;
            EXPECT_EQ(result.err,
                      "ipu-profile: cannot read " + input.path + ": " + input.reason + "\n");
            // A rejected input must not leave even an empty output file.
            EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
        }
    }
}

TEST_F(ToolCommands, AProfileThatCannotBeDecodedShowsTheReadersErrorAndExitTwo) {
    const std::string truncated = dir.file("truncated.profile");
    // Keeps only the first 40 bytes, which the reader cannot decode.
    std::ofstream{truncated, std::ios::binary} << read_file(profile).substr(0, 40);
    // The expected text comes from the library's own reader on the same bytes, so the test follows
    // its wording; the assertion first makes sure the cut really fails.
    const auto error = ipu_package::ProfileReport::read(
        ipu_package::InputStream::from_bytes(read_file(truncated)));
    ASSERT_FALSE(error);
    for (const char* command : all_commands) {
        const ToolRun result = run({command, truncated, "-o", dir.file("out")});
        EXPECT_EQ(result.exit_code, 2) << command;
        EXPECT_EQ(result.err, "ipu-profile: " + truncated + ": " + error.error().display() + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
    }
}

TEST_F(ToolCommands, ATextWithoutItsNulIsReportedWhole) {
    // "seven!!" and its NUL fill one word exactly; overwrite the NUL.
    ipu_package::ProfileReport report = testing::small_report();
    report.tiles[1].samples[0].step.operation = "seven!!";
    std::string bytes = ipu_package::fixtures::encoded(report);
    // Finds the eight bytes of the text and its terminator in the encoded message.
    const std::size_t at = bytes.find(std::string("seven!!") + '\0');
    ASSERT_NE(at, std::string::npos);
    // Position 7 is the NUL after the seven characters; with '?' there, the text runs on into
    // whatever follows.
    bytes[at + 7] = '?';
    std::ofstream{profile, std::ios::binary} << bytes;
    for (const char* command : all_commands) {
        const ToolRun result = run({command, profile, "-o", dir.file("out")});
        EXPECT_EQ(result.exit_code, 2) << command;
        EXPECT_TRUE(result.err.starts_with("ipu-profile: " + profile +
                                           ": cannot decode the profile message: "))
            << result.err;
        // The reader's message shows the NUL it finds further on as an escape, and the whole error
        // stays on one line.
        EXPECT_TRUE(
            result.err.ends_with("\\u{0}]; Message contains text that is not NUL-terminated.\n"))
            << result.err;
        EXPECT_EQ(line_count(result.err), 1u);
    }
}

TEST_F(ToolCommands, ATextThatIsNotUtf8IsNamedByTileSampleFieldAndOffset) {
    struct BadText {
        std::size_t tile_index;
        std::size_t sample_index;
        std::string field;  // as the line names it
        void (*spoil)(ipu_package::ProfileStep&);
    };
    const BadText cases[] = {
        {0, 2, "the operation",
         [](ipu_package::ProfileStep& step) { step.operation = "bad \xc3("; }},
        {1, 1, "the kernel", [](ipu_package::ProfileStep& step) { step.kernel = "bad \xc3("; }},
        {0, 1, "the value of metadata entry 1",
         [](ipu_package::ProfileStep& step) { step.metadata[1].value = "bad \xc3("; }},
    };
    for (const BadText& c : cases) {
        ipu_package::ProfileReport report = testing::small_report();
        ipu_package::TileProfile& tile = report.tiles[c.tile_index];
        c.spoil(tile.samples[c.sample_index].step);
        ::ipu_package::fixtures::write_report_file(report, profile);
        const std::string bytes = read_file(profile);
        // The offset of the byte 0xC3 itself: it follows the four valid bytes of "bad ", and the
        // '(' after it cannot continue a two-byte sequence.
        const std::size_t offset = bytes.find("bad \xc3(") + 4;
        for (const char* command : all_commands) {
            const ToolRun result = run({command, profile, "-o", dir.file("out")});
            EXPECT_EQ(result.exit_code, 2) << command;
            // The line names the tile by its physical number and, separately, by its index among
            // the tile entries.
            EXPECT_EQ(result.err, "ipu-profile: " + profile + ": " + c.field + " of sample " +
                                      std::to_string(c.sample_index) + " of tile " +
                                      std::to_string(tile.physical_tile) + " (tile entry " +
                                      std::to_string(c.tile_index) +
                                      ") is not valid UTF-8: invalid sequence of 1 byte(s) after "
                                      "4 valid byte(s), at byte " +
                                      std::to_string(offset) + " of the message\n");
        }
    }
}

TEST_F(ToolCommands, AnOutputThatIsTheInputIsRefusedAndTheProfileKept) {
    const std::string bytes = read_file(profile);
    // hard.profile and small.profile are one file under two names; soft.profile is a relative link
    // to it.
    std::filesystem::create_hard_link(profile, dir.file("hard.profile"));
    std::filesystem::create_symlink("small.profile", dir.file("soft.profile"));
    struct Spelling {
        std::string input;
        std::string output;
    };
    // Five spellings of one file: identical paths, a ./ prefix, a relative name against an
    // absolute one, a hard link, and a hard link against a symbolic link.
    const Spelling spellings[] = {
        {profile, profile},
        {profile, "./small.profile"},
        {"small.profile", profile},
        {profile, dir.file("hard.profile")},
        {"hard.profile", "soft.profile"},
    };
    for (const Spelling& spelling : spellings) {
        for (const char* command : all_commands) {
            const ToolRun result = run({command, spelling.input, "-o", spelling.output});
            EXPECT_EQ(result.exit_code, 2) << command << " " << spelling.output;
            EXPECT_EQ(result.out, "");
            // Every command refuses the same way, naming both spellings exactly as they were
            // given.
            EXPECT_EQ(result.err, "ipu-profile: cannot write " + spelling.output +
                                      ": it is the profile being read (" + spelling.input + ")\n");
        }
    }
    // The profile's bytes are unchanged and the link is still a link, so nothing was written
    // through either name.
    EXPECT_EQ(read_file(profile), bytes);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("soft.profile")));
    // Exactly small.profile, hard.profile and soft.profile remain, so no temporary output was left
    // beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              3)
        << "nothing was written next to the profile";
}

TEST_F(ToolCommands, AFailedCommandLeavesAnEarlierOutputAsItWas) {
    const std::string truncated = dir.file("truncated.profile");
    std::ofstream{truncated, std::ios::binary} << read_file(profile).substr(0, 40);
    const std::string kept = dir.file("kept");
    // An output from before, which each failing command must leave alone.
    std::ofstream{kept} << "earlier output\n";
    for (const char* command : all_commands) {
        EXPECT_EQ(run({command, truncated, "-o", kept}).exit_code, 2) << command;
        EXPECT_EQ(read_file(kept), "earlier output\n") << command;
    }
    // The three entries are small.profile, truncated.profile and kept.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              3)
        << "only the profiles and the earlier output are there";
    // A successful command does replace it.
    EXPECT_EQ(run({"csv", profile, "-o", kept}).exit_code, 0);
    EXPECT_NE(read_file(kept), "earlier output\n");
}

TEST_F(ToolCommands, BadCommandLinesPrintTheUsageAndExitTwo) {
    // The cases are no arguments, a command with no input, trace with no -o, an unknown command,
    // and an option that csv does not take.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"summary"}, {"trace", profile}, {"draw", profile}, {"csv", profile, "--json"}}) {
        const ToolRun result = run(args);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("ipu-profile: ")) << result.err;
        EXPECT_TRUE(result.err.ends_with("\n" + std::string(usage_line) + "\n")) << result.err;
        // Two lines: the reason and the usage line.
        EXPECT_EQ(line_count(result.err), 2u);
    }
    // An option carrying a terminal escape sequence; the error must show its control bytes as
    // escapes, never raw.
    const ToolRun escaped = run({"summary", profile, "--\x1b]0;title\x07"});
    EXPECT_EQ(escaped.err.find('\x1b'), std::string::npos);
    EXPECT_NE(escaped.err.find("unknown option '--\\u{1b}]0;title\\u{7}'"), std::string::npos)
        << escaped.err;

    const ToolRun help = run({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    // --help prints the usage alone, to standard output, and succeeds.
    EXPECT_EQ(help.out, std::string(usage_line) + "\n");
}

TEST_F(ToolCommands, OutputsThatCannotBeWrittenAreNamedAndLeaveNothingBehind) {
    const std::string nowhere = dir.file("no/such/dir/trace.pftrace");
    const ToolRun trace = run({"trace", profile, "-o", nowhere});
    EXPECT_EQ(trace.exit_code, 2);
    EXPECT_EQ(trace.err, "ipu-profile: cannot write " + nowhere + ": No such file or directory\n");

    // An existing directory as the output; it must still be a directory after the failure.
    const ToolRun into_directory = run({"csv", profile, "-o", dir.path().string()});
    EXPECT_EQ(into_directory.exit_code, 2);
    EXPECT_NE(into_directory.err.find("cannot write " + dir.path().string()), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));

    // /dev/full accepts the open but fails every write with ENOSPC, so the failure shows up only
    // when writing or flushing.
    const ToolRun full_disk = run({"csv", profile, "-o", "/dev/full"});
    EXPECT_EQ(full_disk.exit_code, 2);
    EXPECT_EQ(full_disk.err, "ipu-profile: cannot write /dev/full: No space left on device\n");
    // The device is still there, so the tool neither replaced nor removed the output path on
    // failure.
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST_F(ToolCommands, TraceOfAProfileWithoutAClockRateFailsAndLeavesNoFile) {
    ipu_package::ProfileReport report = testing::small_report();
    // A clock rate of 0 leaves no way to turn cycles into nanoseconds for the trace.
    report.clock_hz = 0;
    ::ipu_package::fixtures::write_report_file(report, profile);
    const ToolRun trace = run({"trace", profile, "-o", dir.file("trace.pftrace")});
    EXPECT_EQ(trace.exit_code, 2);
    EXPECT_EQ(trace.err,
              "ipu-profile: the profile's clock rate is 0 Hz, so its cycles cannot be converted "
              "to nanoseconds\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("trace.pftrace")));
    // The summary still succeeds on the same profile; only the trace needs the rate.
    EXPECT_EQ(run({"summary", profile}).exit_code, 0);
}

}  // namespace
}  // namespace ipu_profile
