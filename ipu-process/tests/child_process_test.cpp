/*
 * Exercises run_child and BackgroundChild by starting /bin/sh with small scripts and checking what
 * comes back: the exit code or killing signal, separate or joined output streams, memory and CPU
 * figures, and the error text when a child cannot start or its output file cannot be opened. Each
 * test dereferences the result of run_child or start, so a refused start fails the test at that
 * point rather than at a later comparison.
 */
#include "ipu_process/child_process.hpp"

#include <gtest/gtest.h>

#include <csignal>

#include "test_support/scoped_environment.hpp"
#include "test_support/temp_dir.hpp"

namespace ipu_process {
namespace {

const std::string shell = "/bin/sh";

TEST(RunChild, GivesTheChildItsInputEnvironmentAndDirectoryAndKeepsItsStreamsApart) {
    test_support::TempDir directory;
    // The outer environment sets TEST_SUPPORT_REMOVED, so the child prints "unset" only if the
    // std::nullopt entry in the options actually removes an inherited variable, not merely leaves
    // it out.
    const test_support::ScopedEnvironment outer(
        {{std::string("TEST_SUPPORT_REMOVED"), "still here"}});
    const ChildRun run = *run_child(
        shell,
        {"-c",
         "cat; printf '%s|%s|' \"$TEST_SUPPORT_SET\" \"${TEST_SUPPORT_REMOVED-unset}\"; "
         "pwd; printf problem >&2; exit 3"},
        {.environment = {{"TEST_SUPPORT_SET", "value"}, {"TEST_SUPPORT_REMOVED", std::nullopt}},
         .input = "given input|",
         .working_directory = directory.path().string()});
    EXPECT_EQ(run.exit_code, 3);
    // stdout is cat's copy of the input, then the two printf fields, then pwd's line; the
    // "problem" written to stderr must not show up here.
    EXPECT_EQ(run.out, "given input|value|unset|" + directory.path().string() + "\n");
    EXPECT_EQ(run.err, "problem");
}

TEST(RunChild, JoinsTheStreamsInTheOrderTheyWereWritten) {
    const ChildRun run = *run_child(shell, {"-c", "printf 1; printf 2 >&2; printf 3"},
                                    {.join_error_into_out = true});
    EXPECT_EQ(run.exit_code, 0);
    // With joining, the 2 written to stderr lands between 1 and 3 on out, and err stays empty.
    EXPECT_EQ(run.out, "123");
    EXPECT_EQ(run.err, "");
}

TEST(RunChild, AChildKilledByASignalHasNoExitCode) {
    const ChildRun run = *run_child(shell, {"-c", "kill -9 $$"});
    // The shell kills itself with signal 9, so it has no exit status: exit_code is -1 and signal
    // holds the signal number.
    EXPECT_EQ(run.exit_code, -1);
    EXPECT_EQ(run.signal, 9);
}

TEST(RunChild, ReportsWhatTheChildAndTheChildrenItWaitedForUsed) {
    // dd fills a block of 64 MiB from /dev/zero: every page of it is touched.
    const ChildRun run =
        *run_child(shell, {"-c", "dd if=/dev/zero of=/dev/null bs=64M count=1 2>/dev/null"});
    EXPECT_EQ(run.exit_code, 0);
    // The 64 MiB are used by dd, which the shell waits for, so this figure must count waited-for
    // children and not only the shell itself.
    EXPECT_GE(run.peak_resident_mib, 64.0);
    EXPECT_GT(run.cpu_seconds, 0.0);
}

TEST(RunChild, SaysWhyAChildCannotStart) {
    const test_support::TempDir directory;
    const std::string missing = (directory.path() / "missing").string();
    EXPECT_EQ(run_child(missing, {}).error(),
              "cannot start " + missing + ": No such file or directory");
    // The directory `missing` does not exist, so opening the output file fails, and the error
    // names the full file path.
    EXPECT_EQ(run_child(shell, {}, {.out_file = missing + "/out"}).error(),
              "cannot open " + missing + "/out: No such file or directory");
    EXPECT_EQ(BackgroundChild::start(missing, {}, {}, (directory.path() / "log").string()).error(),
              "cannot start " + missing + ": No such file or directory");
}

TEST(BackgroundChild, OnceWaitedForItNeitherSignalsNorWaitsForAnyOtherProcess) {
    const test_support::TempDir directory;
    const std::string log = (directory.path() / "log").string();
    auto first = *BackgroundChild::start(shell, {"-c", "exit 3"}, {}, log);
    auto second = *BackgroundChild::start(shell, {"-c", "sleep 0.2; exit 5"}, {}, log);
    EXPECT_EQ(first.wait(), 3);
    // Once first has been waited for, kill and a second wait must not touch its old process id;
    // the later wait yields -1, and second still reports its own exit code 5.
    first.kill(SIGTERM);
    EXPECT_EQ(first.wait(), -1);
    EXPECT_EQ(second.wait(), 5) << "the second child was signalled or reaped in its place";
}

}  // namespace
}  // namespace ipu_process
