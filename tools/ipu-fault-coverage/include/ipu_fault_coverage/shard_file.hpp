#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ipu_fault_coverage/coverage_report.hpp"
#include "ipu_fault_coverage/fault_outcome.hpp"
#include "ipu_fault_coverage/sample_parameters.hpp"
#include "ipu_fault_coverage/shard.hpp"

namespace ipu_fault_coverage {

// One run of a shard: its number in the whole sample (shard.hpp), and what it showed.
struct ShardRun {
    std::size_t run;
    FaultOutcome outcome;
};

// What one shard of a sample found, as it hands it to the merge: the sample it is
// a part of, which part, the build that ran it, how it ran, and its runs.
struct ShardResults {
    SampleParameters sample;
    Shard shard;
    // The digest of the suite and runners that ran it (build_digest.hpp).
    std::string build;
    RunTiming timing;
    std::vector<ShardRun> runs;
};

// `results` as a JSON document of this form (with every run's every failure):
//
//   {"format": "ipu-fault-coverage shard", "version": 1,
//    "sample": {"faults": 60, "defects": 0, "seed": 2026, "goals": "all"},
//    "shard": "2/3", "build": "<64 hexadecimal digits>", "jobs": 2, "seconds": 6.4,
//    "runs": [{"run": 1, "fault": "sync:skip", "power_on_seed": 77,
//              "activation": "ipu-sim: ...",
//              "failures": [{"name": "direct_multicast_works", "message": "...",
//                            "how": "wrong-result", "runner_line": "ipu-..."}]}]}
//
// "how" is "wrong-result", "suite-check", "time-limit", "crash" or "runner-error".
// A text that is not UTF-8, which JSON cannot hold (a runner may write any bytes),
// is written as {"bytes": [each byte as a number]}, so that nothing is lost.
std::string shard_json(const ShardResults& results);

// The results that `text` holds, in the form shard_json writes; members it does
// not know are ignored. Refused with one phrase, at the first of these checks
// that fails, in this order:
// - "not JSON (it goes wrong at byte N)";
// - "not a shard file of ipu-fault-coverage" when "format" is not
//   "ipu-fault-coverage shard";
// - "a shard file of version V; this tool reads version 1";
// - then each member in document order: "<where> is missing" or "<where> must be
//   <what>" (where: "sample"."faults", "runs"[3]."how" and so on), when one is
//   absent or not what shard_json writes: the sample's numbers in the ranges the
//   command line takes, a shard as parse_shard takes it, a build digest of 64
//   lowercase hexadecimal digits, jobs at least 1,
//   seconds not negative, a fault the device reads (ipu_sim::parse_fault), a known
//   way of catching.
// Whether the runs are the shard's part of the sample is the merge's to check.
std::expected<ShardResults, std::string> parse_shard_json(std::string_view text);

// The results in the file at `path`, as parse_shard_json reads them. Refused with
// "<path>: " and then "cannot read it: <the system's reason>" or
// parse_shard_json's phrase.
std::expected<ShardResults, std::string> read_shard_file(const std::filesystem::path& path);

}  // namespace ipu_fault_coverage
