/*
 * Checks CoverageTally, DefectTally, judge_goals and coverage_report together. Outcomes built by
 * the helper below are added to a tally. The tally counts faults drawn, activated and caught,
 * overall, by site, by kind and by how they were caught, and keeps lists of survivors, of
 * unlocalized faults and of runners broken by a fault. judge_goals turns a fault tally and a
 * defect tally into verdicts with their text. coverage_report renders both tallies as tables, with
 * a reproducing command for each fault listed.
 */
#include "ipu_fault_coverage/coverage_tally.hpp"

#include <gtest/gtest.h>

#include "ipu_fault_coverage/coverage_report.hpp"

namespace ipu_fault_coverage {
namespace {

// A fault counts as activated when its activation text is not empty, and as caught when it has a
// failure, which exists here only when a runner line is given. The power-on seed 9 reappears in
// every reproducing command.
FaultOutcome outcome(std::string_view fault, bool activated, std::string_view runner_line) {
    FaultOutcome result{.fault = ipu_sim::parse_fault(fault).value(),
                        .power_on_seed = 9,
                        .activation = activated ? "ipu-sim: injected fault ..." : "",
                        .failures = {}};
    if (!runner_line.empty()) {
        result.failures.push_back({.name = "all_tile_permutation_works",
                                   .message = "hardware capability ... failed with exit status: 1",
                                   .how = CatchKind::WrongResult,
                                   .runner_line = std::string(runner_line)});
    }
    return result;
}

SampleDescription sample(std::uint32_t faults, std::uint32_t defects, std::string suite) {
    return {.faults = faults,
            .defects = defects,
            .seed = 7,
            .timings = {{.jobs = 2, .seconds = 3.0}},
            .suite = std::move(suite)};
}

// Five faults: one of each fate a fault can have.
CoverageTally five_fates() {
    CoverageTally tally;
    // Activated and caught, and the line names physical tile 700, so this fault is localized.
    tally.add(outcome("exchange-receiver:flip,bit=3,tile=700", true,
                      "ipu-hardware-e2e: mismatch at tile 12 (physical 700, row 11)"));
    // Caught by the same line, but the line names tile 700 while the fault acts on 701, so it is
    // tied to a tile yet not named.
    tally.add(outcome("exchange-receiver:drop,tile=701", true,
                      "ipu-hardware-e2e: mismatch at tile 12 (physical 700, row 11)"));
    // Activated and not caught: the one survivor.
    tally.add(outcome("exchange-sender:flip,bit=3", true, ""));
    // Neither activated nor caught, so it counts only as drawn.
    tally.add(outcome("sync:skip", false, ""));
    // Caught without being activated: listed apart and not counted as caught.
    tally.add(outcome("sync:skip,one-in=2,seed=1", false, "ipu-hardware-e2e: mismatch"));
    return tally;
}

TEST(CoverageTally, CountsEachFaultByItsFate) {
    const CoverageTally tally = five_fates();
    EXPECT_EQ(tally.overall().drawn, 5u);
    EXPECT_EQ(tally.overall().activated, 3u);
    // Coverage is caught over activated, 2 of 3 or 66.7%; the unactivated catch does not enter it.
    EXPECT_EQ(tally.overall().caught, 2u);

    const Counts& receiver = tally.by_site().at(ipu_sim::FaultSite::ExchangeReceiver);
    EXPECT_EQ(receiver.activated, 2u);
    EXPECT_EQ(receiver.caught, 2u);
    EXPECT_EQ(tally.by_site().at(ipu_sim::FaultSite::ExchangeSender).caught, 0u);
    EXPECT_EQ(tally.by_kind().at(ipu_sim::FaultKind::Flip).activated, 2u);

    // Only caught faults tied to a tile count for localization.
    EXPECT_EQ(tally.localization().tied, 2u);
    EXPECT_EQ(tally.localization().named, 1u);

    ASSERT_EQ(tally.survivors().size(), 1u);
    EXPECT_EQ(tally.survivors()[0].fault.site, ipu_sim::FaultSite::ExchangeSender);
    ASSERT_EQ(tally.unlocalized().size(), 1u);
    EXPECT_EQ(tally.unlocalized()[0].fault.tile, 701);
    ASSERT_EQ(tally.caught_unactivated().size(), 1u);
    // Only the two activated catches are counted by how they were caught, though the unactivated
    // one also failed with WrongResult.
    EXPECT_EQ(tally.caught_by().at(CatchKind::WrongResult), 2u);
}

TEST(CoverageTally, GoalsNameWhatFellShort) {
    // With an empty defect tally there are four goals: overall coverage, coverage at each site,
    // localization and the runners.
    const std::vector<GoalVerdict> goals = judge_goals(five_fates(), {});
    ASSERT_EQ(goals.size(), 4u);
    EXPECT_EQ(goals[0].text, "coverage 66.7% overall, at least 95.0%");
    EXPECT_FALSE(goals[0].met);
    // The text names the lowest site, exchange-sender, with 0 caught of 1 activated.
    EXPECT_EQ(goals[1].text,
              "coverage at least 90.0% at every site (lowest: exchange-sender, 0.0%)");
    EXPECT_FALSE(goals[1].met);
    // 1 named of 2 tied.
    EXPECT_EQ(goals[2].text, "localization 50.0%, at least 90.0%");
    EXPECT_FALSE(goals[2].met);
    EXPECT_EQ(goals[3].text,
              "every runner ended by its own checks (0 faults made one crash, "
              "hang or break)");
    EXPECT_TRUE(goals[3].met);
    EXPECT_EQ(goals[3].kind, GoalKind::runners);

    CoverageTally sound;
    // One fault, activated, caught and named, gives 100% on every measure, so every goal is met.
    sound.add(outcome("exchange-receiver:flip,bit=3,tile=700", true, "at tile 1 (physical 700)"));
    for (const GoalVerdict& goal : judge_goals(sound, {})) {
        EXPECT_TRUE(goal.met) << goal.text;
    }
}

TEST(CoverageTally, ARunnerThatCrashesOrHangsUnderAFaultFailsItsGoal) {
    for (const CatchKind how : {CatchKind::Crash, CatchKind::TimeLimit, CatchKind::RunnerError}) {
        // The helper's WrongResult failure stays; the added failure of the given kind is what
        // marks the runner as broken.
        FaultOutcome crashed =
            outcome("exchange-receiver:flip,bit=3", true, "ipu-gemm-e2e: mismatch");
        crashed.failures.push_back(
            {.name = "direct_multicast_works",
             .message = "hardware capability ... failed with signal: 6 (SIGABRT)",
             .how = how,
             .runner_line = ""});
        CoverageTally tally;
        tally.add(crashed);
        ASSERT_EQ(tally.broken_runners().size(), 1u);
        // back() is the runners goal, the last of the four when no defects were drawn.
        const GoalVerdict runners = judge_goals(tally, {}).back();
        EXPECT_FALSE(runners.met);
        EXPECT_EQ(runners.text,
                  "every runner ended by its own checks (1 fault made one crash, "
                  "hang or break)");
        const std::string report = coverage_report(tally, {},
                                                   {.faults = 1,
                                                    .defects = 0,
                                                    .seed = 1,
                                                    .timings = {{.jobs = 1, .seconds = 1.0}},
                                                    .suite = "hardware_e2e"});
        // The report lists the broken case by name, with its message.
        EXPECT_NE(report.find("  - `direct_multicast_works`: hardware capability ... failed with "
                              "signal: 6 (SIGABRT)"),
                  std::string::npos)
            << report;
    }
}

TEST(CoverageReport, EverySurvivorComesWithTheCommandThatReproducesIt) {
    const std::string report =
        coverage_report(five_fates(), {}, sample(5, 0, "/build/bin/hardware_e2e"));
    EXPECT_NE(report.find("| all | 5 | 3 | 2 | 66.7% |"), std::string::npos) << report;
    EXPECT_NE(report.find("| exchange-sender | 1 | 1 | 0 | 0.0% |"), std::string::npos);
    // A site with nothing activated shows - as its coverage instead of a percentage.
    EXPECT_NE(report.find("| multicast | 0 | 0 | 0 | - |"), std::string::npos);
    // Survivors and unlocalized faults each get the command that reruns them: the fault text, the
    // power-on seed and the suite path given in the sample.
    EXPECT_NE(report.find("- `IPU_SIM_FAULT='exchange-sender:flip,bit=3' IPU_SIM_POWER_ON_SEED=9 "
                          "/build/bin/hardware_e2e`"),
              std::string::npos);
    EXPECT_NE(report.find("- `IPU_SIM_FAULT='exchange-receiver:drop,tile=701' "
                          "IPU_SIM_POWER_ON_SEED=9 /build/bin/hardware_e2e`"),
              std::string::npos);
    EXPECT_EQ(report.find("## Card defects"), std::string::npos) << "none were drawn";
    EXPECT_NE(report.find("- localization 50.0%, at least 90.0%: NOT met"), std::string::npos);
}

// Card defects count as caught whether or not a run activated them, and as named
// when the first difference names their tile and byte (or route value).
TEST(DefectTally, CountsCaughtAndNamedOverDrawnAndHoldsEachKindToItsGoal) {
    DefectTally defects;
    const std::string_view cell = "sram-storage:stuck-1,bit=3,tile=63,address=32768";
    const std::string named_line =
        "ipu-hardware-e2e: SRAM march, words: first mismatch at tile 1471 (physical 63, row 0 "
        "column 61 lane 1), address 0x8000: expected 0x25, actual 0x2d (bits 0x08)";
    // 198 unactivated runs whose line names tile 63, address 0x8000 and bits 0x08 (bit 3) count as
    // caught and named.
    for (int i = 0; i < 198; ++i) {
        defects.add(DefectKind::sram_cell, outcome(cell, false, named_line));
    }
    // Caught by a line that names nothing, so caught but unnamed.
    defects.add(DefectKind::sram_cell, outcome(cell, true, "ipu-hardware-e2e: mismatch"));
    // No failure: the one uncaught cell.
    defects.add(DefectKind::sram_cell, outcome(cell, true, ""));
    defects.add(DefectKind::exchange_port,
                outcome("exchange-sender:stuck-0,bit=5,tile=63", true, named_line));

    const DefectCounts& cells = defects.by_kind().at(DefectKind::sram_cell);
    EXPECT_EQ(cells.drawn, 200u);
    // 199 caught of 200 is 99.5%, and 198 named is 99.0%.
    EXPECT_EQ(cells.caught, 199u);
    EXPECT_EQ(cells.named, 198u);
    EXPECT_EQ(cells.named_with_bit, 198u);
    EXPECT_EQ(defects.uncaught().size(), 1u);
    EXPECT_EQ(defects.unnamed().size(), 1u);

    const std::vector<GoalVerdict> goals = judge_goals(CoverageTally{}, defects);
    ASSERT_EQ(goals.size(), 7u);
    // 99.5% against a goal of at least 99.5% is met, so a share equal to its goal passes.
    EXPECT_EQ(goals[3].text, "stuck SRAM cell: 99.5% caught, at least 99.5%");
    EXPECT_TRUE(goals[3].met);
    EXPECT_EQ(goals[4].text, "stuck SRAM cell: 99.0% named by tile and address, at least 95.0%");
    EXPECT_TRUE(goals[4].met);
    // The single exchange-port defect was caught: 1 of 1.
    EXPECT_EQ(goals[5].text, "exchange port of one tile: 100.0% caught, at least 99.0%");

    const std::string report =
        coverage_report(CoverageTally{}, defects, sample(0, 200, "hardware_e2e"));
    // The row gives drawn, caught, the caught share, the named share, and the share named together
    // with the data bit.
    EXPECT_NE(report.find("| stuck SRAM cell | 200 | 199 | 99.5% | 99.0% (and the bit: 99.0%) |"),
              std::string::npos)
        << report;
    // Uncaught defects get their own section, with the command that reruns each one.
    EXPECT_NE(report.find("## Card defects no case caught\n\n- `IPU_SIM_FAULT='" +
                          std::string(cell) + "' IPU_SIM_POWER_ON_SEED=9 hardware_e2e`"),
              std::string::npos)
        << report;
}

}  // namespace
}  // namespace ipu_fault_coverage
