/*
 * Combines the shard files of one sample into a MergedSample. It redraws the sample from the first
 * file's parameters, then checks every file against the first for the same sample, shard count and
 * build. It refuses two files for the same shard and checks each file's runs against its part of
 * the redrawn sample before moving their outcomes into place. Only when every shard from 1 to N is
 * present does it return the merged outcomes, with each shard's timing in shard order.
 */
#include "ipu_fault_coverage/shard_merge.hpp"

#include <optional>

#include "ipu_try/try.hpp"

namespace ipu_fault_coverage {
namespace {

// How many missing shards are named before the rest are only counted.
constexpr std::size_t missing_shards_named = 5;

// What differs between the sample of `first` and that of `other`, the first
// difference only; nullopt when they are the same sample in as many shards.
std::optional<std::string> sample_difference(const ShardResults& first, const ShardResults& other) {
    // Reads like "seed 7, not 9": the other file's value first, then the first file's.
    const auto differs = [](std::string_view what, const auto& value, const auto& expected) {
        return std::string(what) + " " + value + ", not " + expected;
    };
    const SampleParameters& a = first.sample;
    const SampleParameters& b = other.sample;
    if (b.faults != a.faults) {
        return differs("faults", std::to_string(b.faults), std::to_string(a.faults));
    }
    if (b.defects != a.defects) {
        return differs("defects", std::to_string(b.defects), std::to_string(a.defects));
    }
    if (b.seed != a.seed) {
        return differs("seed", std::to_string(b.seed), std::to_string(a.seed));
    }
    if (b.goals != a.goals) {
        return differs("goals", std::string(held_goals_name(b.goals)),
                       std::string(held_goals_name(a.goals)));
    }
    if (other.shard.count != first.shard.count) {
        return differs("shards", std::to_string(other.shard.count),
                       std::to_string(first.shard.count));
    }
    return std::nullopt;
}

// What differs between a shard's run and the sample's run of the same number.
std::optional<std::string> run_difference(const FaultOutcome& outcome,
                                          const SuiteRunRequest& drawn) {
    if (outcome.fault != *drawn.fault) {
        return "fault " + ipu_sim::fault_text(outcome.fault) + ", where the sample has " +
               ipu_sim::fault_text(*drawn.fault);
    }
    if (outcome.power_on_seed != drawn.power_on_seed) {
        return "power-on seed " + std::to_string(outcome.power_on_seed) +
               ", where the sample has " + std::to_string(drawn.power_on_seed);
    }
    return std::nullopt;
}

// Takes the outcomes of `shard`'s runs into `merged`, after checking that they are
// those of its part of the sample.
std::expected<void, std::string> take_runs(ShardInput& shard, MergedSample& merged) {
    const Shard part_of = shard.results.shard;
    // The part is worked out again from the redrawn sample's run count, so a file holding too
    // many, too few or misordered runs is refused before it supplies any outcome.
    const std::vector<std::size_t> part = shard_part(merged.sample.runs.size(), part_of);
    std::vector<ShardRun>& runs = shard.results.runs;
    if (runs.size() != part.size()) {
        return std::unexpected(shard.file + ": shard " + shard_text(part_of) + " holds " +
                               std::to_string(runs.size()) + " runs; its part of the sample has " +
                               std::to_string(part.size()));
    }
    for (std::size_t place = 0; place < part.size(); ++place) {
        if (runs[place].run != part[place]) {
            return std::unexpected(shard.file + ": the runs of shard " + shard_text(part_of) +
                                   " are not its part of the sample (run " +
                                   std::to_string(runs[place].run) + " where the part has run " +
                                   std::to_string(part[place]) + ")");
        }
        const std::size_t run = part[place];
        if (const auto differs = run_difference(runs[place].outcome, merged.sample.runs[run])) {
            return std::unexpected(shard.file + ": run " + std::to_string(run) +
                                   " is not the sample's (" + *differs + ")");
        }
        // Outcomes are moved out of the shard's results; each run index belongs to exactly one
        // part and duplicate shards are refused, so no slot is written twice.
        merged.outcomes[run] = std::move(runs[place].outcome);
    }
    return {};
}

std::string missing_shards(const std::vector<const ShardInput*>& by_part) {
    std::vector<std::string> missing;
    std::size_t count = 0;
    for (std::size_t index = 0; index < by_part.size(); ++index) {
        // count grows for every missing shard, but only the first five are named: with 7 of 10
        // missing, the line names five and ends "and 2 more".
        if (by_part[index] == nullptr && ++count <= missing_shards_named) {
            missing.push_back(shard_text({static_cast<std::uint32_t>(index + 1),
                                          static_cast<std::uint32_t>(by_part.size())}));
        }
    }
    // An empty line means no shard is missing, which is what merge_shards tests for.
    if (count == 0) {
        return "";
    }
    std::string line = count == 1 ? "shard " : "shards ";
    for (std::size_t i = 0; i < missing.size(); ++i) {
        line += (i == 0 ? "" : ", ") + missing[i];
    }
    if (count > missing.size()) {
        line += " and " + std::to_string(count - missing.size()) + " more";
    }
    return line + (count == 1 ? " is" : " are") +
           " missing, so the report would not be of the whole sample";
}

}  // namespace

std::expected<MergedSample, std::string> merge_shards(std::vector<ShardInput> shards) {
    if (shards.empty()) {
        return std::unexpected("no shard files to merge");
    }
    const ShardInput& first = shards.front();
    // The sample is redrawn here because the files hold only its parameters and their runs'
    // outcomes.
    MergedSample merged{.parameters = first.results.sample,
                        .sample = draw_sample(first.results.sample),
                        .outcomes = {},
                        .timings = {}};
    merged.outcomes.resize(merged.sample.runs.size());
    // One pointer per shard index; shards is not resized after this point, so the pointers stay
    // valid.
    std::vector<const ShardInput*> by_part(first.results.shard.count, nullptr);
    for (ShardInput& shard : shards) {
        // The first file is also compared with itself, which always passes, so one loop registers
        // every file.
        if (const auto differs = sample_difference(first.results, shard.results)) {
            return std::unexpected(shard.file + ": another sample than " + first.file + "'s (" +
                                   *differs + ")");
        }
        if (shard.results.build != first.results.build) {
            return std::unexpected(shard.file + ": run by another build than " + first.file +
                                   " (its suite or runners differ)");
        }
        // The index is in range: sample_difference has just checked that the count equals the
        // first file's, and parsing kept 1 <= K <= N.
        const ShardInput*& earlier = by_part[shard.results.shard.index - 1];
        if (earlier != nullptr) {
            return std::unexpected(shard.file + ": shard " + shard_text(shard.results.shard) +
                                   " again (it is " + earlier->file + "'s too)");
        }
        earlier = &shard;
        IPU_TRY(take_runs(shard, merged));
    }
    if (const std::string missing = missing_shards(by_part); !missing.empty()) {
        return std::unexpected(missing);
    }
    // Every slot is filled by now, so timings follow shard order 1 to N whatever order the files
    // came in.
    for (const ShardInput* shard : by_part) {
        merged.timings.push_back(shard->results.timing);
    }
    return merged;
}

}  // namespace ipu_fault_coverage
