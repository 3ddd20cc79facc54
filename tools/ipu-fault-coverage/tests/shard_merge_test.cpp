/*
 * Tests merge_shards, which joins the per-shard results of a sampled fault run into one result.
 * Each test draws the sample from fixed parameters and makes up outcomes for its runs. shards_of
 * then cuts those outcomes into the files a sharded run would write, using shard_part. The first
 * test checks that the merge gives back the whole run's outcomes and report. The others change one
 * thing in a fresh set of three shards and expect the exact refusal message.
 */
#include "ipu_fault_coverage/shard_merge.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <span>

#include "ipu_fault_coverage/sample_report.hpp"

namespace ipu_fault_coverage {
namespace {

// Seed 7 with five faults and one defect draws nine runs, which the first test asserts. The
// refusal messages quote these values as the ones the changed shards fail to match, for example
// "seed 8, not 7".
const SampleParameters parameters{.faults = 5, .defects = 1, .seed = 7, .goals = HeldGoals::all};

// What each run of the sample showed: every other run activated, every third caught.
std::vector<FaultOutcome> whole_outcomes(const DrawnSample& sample) {
    std::vector<FaultOutcome> outcomes;
    for (std::size_t run = 0; run < sample.runs.size(); ++run) {
        FaultOutcome outcome{.fault = *sample.runs[run].fault,
                             .power_on_seed = sample.runs[run].power_on_seed,
                             .activation = run % 2 == 0 ? "ipu-sim: changed" : "",
                             .failures = {}};
        // Of the nine runs, runs 0, 2, 4, 6 and 8 are activated and runs 0, 3 and 6 are caught.
        // That gives runs caught, runs activated but not caught, and runs never activated.
        if (run % 3 == 0) {
            outcome.failures.push_back({.name = "direct_multicast_works",
                                        .message = "hardware capability ... exit status: 1",
                                        .how = CatchKind::WrongResult,
                                        .runner_line = "ipu-hardware-e2e: at physical 700"});
        }
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

// The sample cut into `count` shards, the K-th in file "K.json", in order.
std::vector<ShardInput> shards_of(const std::vector<FaultOutcome>& outcomes, std::uint32_t count) {
    std::vector<ShardInput> shards;
    for (std::uint32_t index = 1; index <= count; ++index) {
        // Shard K claims K jobs and 10·K seconds. Three shards therefore give 1 to 3 suites at a
        // time, 60 s in all and 30 s for the longest, which is the Ran line the first test
        // expects. The build is 64 '0' characters, so changing any one of them makes it another
        // build.
        ShardInput shard{.file = std::to_string(index) + ".json",
                         .results = {.sample = parameters,
                                     .shard = {index, count},
                                     .build = std::string(64, '0'),
                                     .timing = {.jobs = index, .seconds = 10.0 * index},
                                     .runs = {}}};
        // Each run keeps its index in the whole sample, so the merge can check that it belongs to
        // the shard's part.
        for (const std::size_t run : shard_part(outcomes.size(), {index, count})) {
            shard.results.runs.push_back({run, outcomes[run]});
        }
        shards.push_back(std::move(shard));
    }
    return shards;
}

// Cuts out the line that starts with "Ran ", the one place where a merged report may differ from
// the whole run's. The newline before the line is dropped and the one after it is kept, so "A\nRan
// x\nB" becomes "A\nB".
std::string without_ran_line(const std::string& report) {
    const std::size_t start = report.find("\nRan ");
    return report.substr(0, start) + report.substr(report.find('\n', start + 1));
}

TEST(ShardMerge, ShardsInAnyOrderGiveTheReportOfTheSampleRunWhole) {
    const DrawnSample sample = draw_sample(parameters);
    ASSERT_EQ(sample.runs.size(), 9u);
    const std::vector<FaultOutcome> outcomes = whole_outcomes(sample);
    std::vector<ShardInput> shards = shards_of(outcomes, 3);
    // Swapping the first and third shards means the merge must order shards by their index rather
    // than by input order. timings[0] being 10 s shows that shard 1 comes first.
    std::swap(shards[0], shards[2]);

    auto merged = merge_shards(std::move(shards));
    ASSERT_TRUE(merged.has_value()) << merged.error();
    EXPECT_EQ(merged->parameters, parameters);
    EXPECT_EQ(merged->outcomes, outcomes);
    ASSERT_EQ(merged->timings.size(), 3u);
    EXPECT_EQ(merged->timings[0].seconds, 10.0) << "in shard order";

    // The whole run is reported with one timing of 2 jobs and 20 s, which gives it its own Ran
    // line.
    const SampleReport whole =
        report_sample(parameters, sample, outcomes, {{.jobs = 2, .seconds = 20.0}}, "suite");
    const SampleReport from_shards = report_sample(merged->parameters, merged->sample,
                                                   merged->outcomes, merged->timings, "suite");
    EXPECT_EQ(without_ran_line(from_shards.markdown), without_ran_line(whole.markdown));
    EXPECT_EQ(from_shards.goals_met, whole.goals_met);
    EXPECT_NE(whole.markdown.find("\nRan 2 suites at a time, in 20 s.\n"), std::string::npos)
        << whole.markdown;
    EXPECT_NE(from_shards.markdown.find("\nRan as 3 shards, merged: 1 to 3 suites at a time in "
                                        "each, 60 s in all, the longest shard 30 s.\n"),
              std::string::npos)
        << from_shards.markdown;
}

// One case for expect_refusals: a change made to a freshly cut set of three shards, and the exact
// error the merge must give for it.
struct Refusal {
    std::function<void(std::vector<ShardInput>&)> change;
    std::string error;
};

// Merges the sample's three shards, each time with one change, and expects it refused.
void expect_refusals(const std::vector<FaultOutcome>& outcomes, std::span<const Refusal> refusals) {
    for (const Refusal& refusal : refusals) {
        std::vector<ShardInput> shards = shards_of(outcomes, 3);
        refusal.change(shards);
        const auto merged = merge_shards(std::move(shards));
        ASSERT_FALSE(merged.has_value()) << refusal.error;
        EXPECT_EQ(merged.error(), refusal.error);
    }
}

TEST(ShardMerge, RefusesShardsOfAnotherSampleOrBuild) {
    const Refusal refusals[] = {
        {[](auto& shards) { shards.clear(); }, "no shard files to merge"},
        {[](auto& shards) { shards[1].results.sample.seed = 8; },
         "2.json: another sample than 1.json's (seed 8, not 7)"},
        {[](auto& shards) { shards[2].results.sample.faults = 6; },
         "3.json: another sample than 1.json's (faults 6, not 5)"},
        {[](auto& shards) { shards[2].results.sample.defects = 0; },
         "3.json: another sample than 1.json's (defects 0, not 1)"},
        {[](auto& shards) { shards[1].results.sample.goals = HeldGoals::runners; },
         "2.json: another sample than 1.json's (goals runners, not all)"},
        {[](auto& shards) {
             // Index 2 is still valid, but the count of 4 disagrees with 1.json's 3, and that is
             // reported as another sample.
             shards[1].results.shard = {2, 4};
         },
         "2.json: another sample than 1.json's (shards 4, not 3)"},
        {[](auto& shards) { shards[2].results.build[63] = '1'; },
         "3.json: run by another build than 1.json (its suite or runners differ)"},
    };
    expect_refusals(whole_outcomes(draw_sample(parameters)), refusals);
}

TEST(ShardMerge, RefusesPartsGivenTwiceMissingOrNotTheirOwn) {
    const std::vector<FaultOutcome> outcomes = whole_outcomes(draw_sample(parameters));
    static const ipu_sim::FaultSpec other_fault =
        ipu_sim::parse_fault("exchange-timing:early,cycles=3").value();
    // Guards the fault-mismatch case below: if run 4 already had this fault, replacing it would
    // change nothing and no refusal would follow.
    ASSERT_NE(outcomes[4].fault, other_fault);
    // With nine runs in three shards, 1.json holds runs 0, 3 and 6 and 2.json holds runs 1, 4 and
    // 7. The messages below name run 4 as 2.json's second run and run 6 as 1.json's third.
    const Refusal refusals[] = {
        {[](auto& shards) { shards.push_back(shards[1]); },
         "2.json: shard 2/3 again (it is 2.json's too)"},
        {[](auto& shards) {
             // The duplicate is found by its shard index, not by its file. The message names the
             // later file and the first file that held that shard.
             shards[2].file = "copy.json";
             shards[2].results = shards[0].results;
         },
         "copy.json: shard 1/3 again (it is 1.json's too)"},
        {[](auto& shards) { shards.pop_back(); },
         "shard 3/3 is missing, so the report would not be of the whole sample"},
        {[](auto& shards) { shards.erase(shards.begin(), shards.begin() + 2); },
         "shards 1/3, 2/3 are missing, so the report would not be of the whole sample"},
        {[](auto& shards) { shards[1].results.runs.pop_back(); },
         "2.json: shard 2/3 holds 2 runs; its part of the sample has 3"},
        {[](auto& shards) { shards[1].results.runs.push_back(shards[1].results.runs[0]); },
         "2.json: shard 2/3 holds 4 runs; its part of the sample has 3"},
        {[](auto& shards) { std::swap(shards[1].results.runs[0], shards[1].results.runs[1]); },
         "2.json: the runs of shard 2/3 are not its part of the sample (run 4 where the part "
         "has run 1)"},
        {[](auto& shards) { shards[1].results.runs[1].outcome.fault = other_fault; },
         "2.json: run 4 is not the sample's (fault " + ipu_sim::fault_text(other_fault) +
             ", where the sample has " + ipu_sim::fault_text(outcomes[4].fault) + ")"},
        {[](auto& shards) { shards[0].results.runs[2].outcome.power_on_seed = 12; },
         "1.json: run 6 is not the sample's (power-on seed 12, where the sample has " +
             std::to_string(outcomes[6].power_on_seed) + ")"},
    };
    expect_refusals(outcomes, refusals);

    // Nine shards of nine runs hold one run each. Keeping only the first two leaves seven missing,
    // and the message lists five of them and then "2 more".
    std::vector<ShardInput> few = shards_of(outcomes, 9);
    few.resize(2);
    EXPECT_EQ(merge_shards(std::move(few)).error(),
              "shards 3/9, 4/9, 5/9, 6/9, 7/9 and 2 more are missing, so the report would not "
              "be of the whole sample");
}

}  // namespace
}  // namespace ipu_fault_coverage
