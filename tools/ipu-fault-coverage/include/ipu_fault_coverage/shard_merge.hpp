#pragma once

#include <expected>
#include <string>
#include <vector>

#include "ipu_fault_coverage/coverage_report.hpp"
#include "ipu_fault_coverage/fault_outcome.hpp"
#include "ipu_fault_coverage/sample_parameters.hpp"
#include "ipu_fault_coverage/sample_run.hpp"
#include "ipu_fault_coverage/shard_file.hpp"

namespace ipu_fault_coverage {

// One shard's results, and the file they came from (for refusals).
struct ShardInput {
    std::string file;
    ShardResults results;
};

// A whole sample put together from its shards: what it is, drawn again from its
// parameters, every run's outcome in the sample's order, and how each shard ran,
// in shard order.
struct MergedSample {
    SampleParameters parameters;
    DrawnSample sample;
    std::vector<FaultOutcome> outcomes;
    std::vector<RunTiming> timings;
};

// Puts together the sample that `shards` are the parts of, in any order. Refused
// with one line, at the first of these checks that fails, in this order:
// - "no shard files to merge" when there are none;
// then, for each shard in turn:
// - "<file>: another sample than <first file>'s (<what differs>)" when its
//   sample's parameters or its number of shards differ from the first shard's;
// - "<file>: run by another build than <first file> (its suite or runners
//   differ)" when the digests of the executables that ran them differ;
// - "<file>: shard K/N again (it is <earlier file>'s too)" when an earlier shard
//   was the same part;
// - "<file>: shard K/N holds H runs; its part of the sample has P" when the runs
//   are not as many as its part (shard.hpp);
// - "<file>: the runs of shard K/N are not its part of the sample (run R where
//   the part has run Q)" when a run's number is not that of its place in the part;
// - "<file>: run R is not the sample's (fault F, where the sample has G)", or the
//   same of its power-on seed, when a run was not drawn so: the file comes from a
//   build that draws another sample, or was changed;
// and last, once every shard is in:
// - "shard K/N is missing, so the report would not be of the whole sample"
//   ("shards K/N, J/N are missing, ...", the first five and how many more, when
//   several are).
std::expected<MergedSample, std::string> merge_shards(std::vector<ShardInput> shards);

}  // namespace ipu_fault_coverage
