#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ipu_fault_coverage/sample_parameters.hpp"
#include "ipu_fault_coverage/shard.hpp"

namespace ipu_fault_coverage {

inline constexpr std::string_view usage_line =
    "usage: ipu-fault-coverage [--faults N] [--defects D] [--seed S] [--jobs J] "
    "[--goals all|runners] [--shard K/N]\n"
    "       ipu-fault-coverage merge SHARD_FILE...";

// What the tool is asked to do: measure a sample (or one shard of it), or merge
// the shards of one into its report.
enum class Command { measure, merge };

struct CoverageOptions {
    Command command = Command::measure;
    SampleParameters sample;
    // How many suites run at once; 0 means one per processor.
    unsigned jobs = 0;
    // The part of the sample to run and write for a later merge; none: the whole
    // sample, and its report.
    std::optional<Shard> shard;
    // The files to merge.
    std::vector<std::string> shard_files;
    bool help = false;
};

// Parses the arguments after the program's name. "merge" first: every argument
// after it is a shard file, and there must be one at least. Otherwise options:
// --faults N (1 to 100000), --defects D (0 to 100000), --seed S (unsigned 64-bit,
// decimal or hexadecimal after "0x"), --jobs J (1 to 64), --goals all|runners,
// --shard K/N (parse_shard), --help. Fails with one sentence saying what is wrong,
// naming the option (and for --shard the value); the caller adds the usage line.
std::expected<CoverageOptions, std::string> parse_command_line(
    std::span<const std::string_view> args);

}  // namespace ipu_fault_coverage
