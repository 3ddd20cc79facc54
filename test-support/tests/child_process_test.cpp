/*
 * Runs /bin/sh scripts through run_child to check what the child receives (input, environment
 * changes, working directory) and what comes back: separate or joined streams, the exit code, and
 * the resources used.
 */
#include "test_support/child_process.hpp"

#include <gtest/gtest.h>

#include "test_support/scoped_environment.hpp"
#include "test_support/temp_dir.hpp"

namespace test_support {
namespace {

const std::string shell = "/bin/sh";

TEST(RunChild, GivesTheChildItsInputEnvironmentAndDirectoryAndKeepsItsStreamsApart) {
    TempDir directory;
    // Sets the variable in the parent so that removing it for the child is a real removal.
    const ScopedEnvironment outer({{std::string("TEST_SUPPORT_REMOVED"), "still here"}});
    // cat copies the given input first. ${TEST_SUPPORT_REMOVED-unset} gives "unset" only when the
    // variable is unset, not when it is empty. pwd ends the line with a newline.
    const ChildRun run = run_child(
        shell,
        {"-c",
         "cat; printf '%s|%s|' \"$TEST_SUPPORT_SET\" \"${TEST_SUPPORT_REMOVED-unset}\"; "
         "pwd; printf problem >&2; exit 3"},
        {.environment = {{"TEST_SUPPORT_SET", "value"}, {"TEST_SUPPORT_REMOVED", std::nullopt}},
         .input = "given input|",
         .working_directory = directory.path().string()});
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.out, "given input|value|unset|" + directory.path().string() + "\n");
    EXPECT_EQ(run.err, "problem");
}

TEST(RunChild, JoinsTheStreamsInTheOrderTheyWereWritten) {
    const ChildRun run =
        run_child(shell, {"-c", "printf 1; printf 2 >&2; printf 3"}, {.join_error_into_out = true});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "123");
    EXPECT_EQ(run.err, "");
}

TEST(RunChild, AChildKilledByASignalHasNoExitCode) {
    // The shell sends itself SIGKILL, so it never exits normally.
    EXPECT_EQ(run_child(shell, {"-c", "kill -9 $$"}).exit_code, -1);
}

TEST(RunChild, ReportsWhatTheChildAndTheChildrenItWaitedForUsed) {
    // dd fills a block of 64 MiB from /dev/zero: every page of it is touched.
    const ChildRun run =
        run_child(shell, {"-c", "dd if=/dev/zero of=/dev/null bs=64M count=1 2>/dev/null"});
    EXPECT_EQ(run.exit_code, 0);
    // The peak includes the 64 MiB buffer that dd fills, so it is at least 64.
    EXPECT_GE(run.peak_resident_mib, 64.0);
    EXPECT_GT(run.cpu_seconds, 0.0);
}

// Leaving the block destroys the TempDir, which must remove the nested directory along with it.
TEST(TempDir, IsRemovedWithEverythingInIt) {
    std::filesystem::path kept;
    {
        TempDir directory;
        kept = directory.path();
        std::filesystem::create_directories(kept / "nested");
        EXPECT_TRUE(std::filesystem::is_directory(kept / "nested"));
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace test_support
