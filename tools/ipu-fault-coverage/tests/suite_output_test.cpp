/*
 * Tests failed_cases, which pairs the harness's JSON report with the test log to list the failed
 * cases in run order. It gives each one its message, how it was caught and the last line a runner
 * wrote. It also tests catch_kind, which picks that kind from a failure message and whether the
 * time limit stopped the run, and checks that text not shaped like the harness's report is
 * refused.
 */
#include "ipu_fault_coverage/suite_output.hpp"

#include <gtest/gtest.h>

namespace ipu_fault_coverage {
namespace {

// A run in which the first case failed on a wrong result, the second passed and
// the third was stopped by the time limit, as the harness and the runners wrote it.
constexpr std::string_view report = R"json({
  "testsuites": [{"name": "hardware", "testsuite": [
    {"name": "all_tile_permutation_works", "run1_exit_status": "exit status: 1",
     "failures": [{"failure": "verdict.cpp:52\nhardware capability \"all-tile permutation graph\" failed with exit status: 1", "type": ""}]},
    {"name": "direct_multicast_works", "run1_exit_status": "exit status: 0"},
    {"name": "remote_tile_h2d_and_d2h_work", "run1_stopped_by_time_limit": "IPU_TEST_RUNNER_TIMEOUT_SECONDS=60",
     "failures": [{"failure": "verdict.cpp:52\nhardware capability \"remote-tile H2D and D2H\" failed with signal: 9 (SIGKILL)", "type": ""}]}
  ]}]
})json";

// Each case's lines run from its "[ RUN ]" marker to its result marker. The "ipu-sim:" lines come
// from the device, so only "ipu-hardware-e2e:" lines can be a case's runner line.
constexpr std::string_view log = R"([ RUN      ] hardware.all_tile_permutation_works
ipu-sim: injected fault sync:skip,tile=422: tile 422 sent its bytes from before its compute phase
ipu-hardware-e2e: permutation: permuted block: first mismatch at tile 1300 (physical 440)
verdict.cpp:52: Failure
[  FAILED  ] hardware.all_tile_permutation_works (54 ms)
[ RUN      ] hardware.direct_multicast_works
ipu-hardware-e2e: fanout: multicast of 8192 bytes
[       OK ] hardware.direct_multicast_works (3 ms)
[ RUN      ] hardware.remote_tile_h2d_and_d2h_work
ipu-sim: injected fault sync:skip,tile=422: something
[  FAILED  ] hardware.remote_tile_h2d_and_d2h_work (60000 ms)
)";

TEST(SuiteOutput, FailedCasesComeInRunOrderWithTheirRunnersLastLine) {
    const auto failures = failed_cases(report, log);
    ASSERT_TRUE(failures.has_value()) << failures.error();
    // The passing direct_multicast_works case is left out, so only two of the three cases come
    // back.
    ASSERT_EQ(failures->size(), 2u);

    EXPECT_EQ((*failures)[0].name, "all_tile_permutation_works");
    EXPECT_EQ((*failures)[0].message,
              "hardware capability \"all-tile permutation graph\" failed with exit status: 1");
    EXPECT_EQ((*failures)[0].how, CatchKind::WrongResult);
    EXPECT_EQ((*failures)[0].runner_line,
              "ipu-hardware-e2e: permutation: permuted block: first mismatch at tile 1300 "
              "(physical 440)");

    // The device's own lines are never a runner's, and a killed runner wrote none.
    EXPECT_EQ((*failures)[1].name, "remote_tile_h2d_and_d2h_work");
    // The message says SIGKILL, but the report's run1_stopped_by_time_limit field makes this a
    // time-limit catch rather than a crash.
    EXPECT_EQ((*failures)[1].how, CatchKind::TimeLimit);
    EXPECT_EQ((*failures)[1].runner_line, "");
}

TEST(SuiteOutput, TheWayACaseEndedComesFromItsMessage) {
    struct Case {
        std::string_view message;
        bool time_limit;
        CatchKind how;
    };
    // Exit status 1 is a wrong result and any other exit status is a runner error. A signal is a
    // crash unless the time limit stopped the run. A message that is not a failed hardware
    // capability is a check of the suite's own.
    const Case cases[] = {
        {"hardware capability \"x\" failed with exit status: 1", false, CatchKind::WrongResult},
        {"hardware capability \"x\" failed with exit status: 3", false, CatchKind::RunnerError},
        {"hardware capability \"x\" failed with exit status: 2", false, CatchKind::RunnerError},
        {"hardware capability \"x\" failed with signal: 11 (SIGSEGV) (core dumped)", false,
         CatchKind::Crash},
        {"hardware capability \"x\" failed with signal: 9 (SIGKILL)", true, CatchKind::TimeLimit},
        {"assertion failed: profile.clock_hz > 0", false, CatchKind::SuiteCheck},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(catch_kind(c.message, c.time_limit), c.how) << c.message;
    }
}

TEST(SuiteOutput, AReportThatIsNotTheHarnessesIsRefused) {
    // Empty text, unfinished JSON, a bare array and an object without "testsuites" are all
    // refused.
    for (const std::string_view text : {"", "{", "[]", R"({"tests": 20})"}) {
        EXPECT_FALSE(failed_cases(text, "").has_value()) << text;
    }
}

}  // namespace
}  // namespace ipu_fault_coverage
