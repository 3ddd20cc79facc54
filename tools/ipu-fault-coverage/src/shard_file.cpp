/*
 * Writes one shard's results as a JSON document and reads such a document back into ShardResults.
 * Writing puts down the sample parameters, shard, build digest, timing and runs. Reading first
 * checks the format name and version, then walks the document with a Reader that records the first
 * problem together with its position, such as "runs"[3]."how", and lets parsing go on with
 * placeholder values. A result is returned only when no read was refused. Catch kinds and held
 * goals use the same name tables in both directions.
 */
#include "ipu_fault_coverage/shard_file.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "ipu_fault_coverage/file_text.hpp"
#include "ipu_text/debug_text.hpp"
#include "ipu_text/os_error.hpp"

namespace ipu_fault_coverage {
namespace {

// Written in the order the members are set, so that a reader meets the sample
// before its runs.
using nlohmann::ordered_json;
using json = nlohmann::json;

constexpr std::string_view format_name = "ipu-fault-coverage shard";
constexpr std::uint64_t format_version = 1;
// The build field must be exactly this many hexadecimal digits.
constexpr std::size_t build_digest_digits = 64;
constexpr std::uint64_t any_u64 = std::numeric_limits<std::uint64_t>::max();

struct CatchName {
    CatchKind how;
    std::string_view name;
};

// Used both to write a catch kind and to read it back; a kind not in this table would be written
// as an empty name, and that name is refused on reading.
constexpr std::array<CatchName, 5> catch_names{{
    {CatchKind::WrongResult, "wrong-result"},
    {CatchKind::SuiteCheck, "suite-check"},
    {CatchKind::TimeLimit, "time-limit"},
    {CatchKind::Crash, "crash"},
    {CatchKind::RunnerError, "runner-error"},
}};

std::string catch_name(CatchKind how) {
    for (const CatchName& entry : catch_names) {
        if (entry.how == how) {
            return std::string(entry.name);
        }
    }
    return "";
}

// `text` as a JSON string, or as its bytes when it is not UTF-8.
ordered_json text_json(const std::string& text) {
    try {
        // dump throws type_error when the string is not valid UTF-8, and that choice picks the
        // bytes form, which keeps every byte as a number from 0 to 255.
        static_cast<void>(json(text).dump());
        return text;
    } catch (const json::type_error&) {
        return {{"bytes", std::vector<unsigned char>(text.begin(), text.end())}};
    }
}

ordered_json run_json(const ShardRun& run) {
    ordered_json failures = ordered_json::array();
    for (const CaseFailure& failure : run.outcome.failures) {
        failures.push_back({{"name", text_json(failure.name)},
                            {"message", text_json(failure.message)},
                            {"how", catch_name(failure.how)},
                            {"runner_line", text_json(failure.runner_line)}});
    }
    // The run index is written next to the outcome so that a merge can check that a shard holds
    // exactly its part.
    return {{"run", run.run},
            {"fault", ipu_sim::fault_text(run.outcome.fault)},
            {"power_on_seed", run.outcome.power_on_seed},
            {"activation", text_json(run.outcome.activation)},
            {"failures", std::move(failures)}};
}

// A JSON value, and where it stands in its document ("runs"[3]."how").
struct At {
    // Refers into the parsed document or to the shared null, so an At must not outlive the
    // document it came from.
    const json& value;
    std::string where;
};

// Reads the members of a document and keeps the first refusal: once one was
// refused, later reads give empty values and leave that refusal as it is.
class Reader {
  public:
    At member(const At& object, std::string_view name) {
        // The path grows with each step, so a member of "runs"[3] gets that path and a dot before
        // its own name; a member of the root has no leading dot.
        std::string where =
            (object.where.empty() ? "" : object.where + ".") + ipu_text::debug_quoted(name);
        const auto found = object.value.find(name);
        if (found == object.value.end()) {
            refuse(where + " is missing");
            // A missing member reads as the shared null, so later reads of it refuse with their
            // own messages, which refuse then ignores.
            return {absent(), std::move(where)};
        }
        return {*found, std::move(where)};
    }

    std::vector<At> elements(const At& list) {
        std::vector<At> elements;
        if (!list.value.is_array()) {
            refuse(list.where + " must be a list");
            return elements;
        }
        for (std::size_t index = 0; index < list.value.size(); ++index) {
            elements.push_back({list.value[index], list.where + "[" + std::to_string(index) + "]"});
        }
        return elements;
    }

    std::uint64_t whole(const At& at, std::uint64_t low, std::uint64_t high) {
        // Negative numbers and fractions are not unsigned, so they fail here; on a refusal low is
        // returned, which keeps the caller's value in range.
        if (at.value.is_number_unsigned()) {
            const auto value = at.value.get<std::uint64_t>();
            if (value >= low && value <= high) {
                return value;
            }
        }
        refuse(at.where + " must be a whole number from " + std::to_string(low) + " to " +
               std::to_string(high));
        return low;
    }

    double seconds(const At& at) {
        if (at.value.is_number() && at.value.get<double>() >= 0.0) {
            return at.value.get<double>();
        }
        refuse(at.where + " must be a number of seconds, not negative");
        return 0.0;
    }

    // A string, or {"bytes": [...]} with each byte from 0 to 255.
    std::string text(const At& at) {
        if (at.value.is_string()) {
            return at.value.get<std::string>();
        }
        const auto bytes = at.value.is_object() ? at.value.find("bytes") : at.value.end();
        if (bytes != at.value.end() && bytes->is_array()) {
            std::string text;
            for (const json& byte : *bytes) {
                if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) {
                    text.clear();
                    break;
                }
                text.push_back(static_cast<char>(byte.get<std::uint64_t>()));
            }
            // A byte out of range clears the text, so the lengths differ and the value is refused;
            // an empty list reads as an empty text.
            if (text.size() == bytes->size()) {
                return text;
            }
        }
        refuse(at.where + " must be a text");
        return {};
    }

    void refuse(std::string line) {
        if (!error_) {
            error_ = std::move(line);
        }
    }

    const std::optional<std::string>& error() const { return error_; }

  private:
    // Static, so that an At can still refer to it after member returns.
    static const json& absent() {
        static const json null;
        return null;
    }

    std::optional<std::string> error_;
};

CatchKind read_catch_kind(Reader& read, const At& at) {
    const std::string name = read.text(at);
    for (const CatchName& entry : catch_names) {
        if (entry.name == name) {
            return entry.how;
        }
    }
    read.refuse(at.where + " must be wrong-result, suite-check, time-limit, crash or runner-error");
    return CatchKind::WrongResult;
}

ShardRun read_run(Reader& read, const At& at) {
    // Each field is read even after a refusal; a fault that does not parse is kept as a default
    // FaultSpec so that the outcome is filled, and the recorded error decides the result.
    ShardRun run{.run = read.whole(read.member(at, "run"), 0, any_u64), .outcome = {}};
    const At fault = read.member(at, "fault");
    const auto parsed = ipu_sim::parse_fault(read.text(fault));
    if (!parsed) {
        read.refuse(fault.where + " must be a fault the device reads: " + parsed.error());
    }
    run.outcome.fault = parsed.value_or(ipu_sim::FaultSpec{});
    run.outcome.power_on_seed = read.whole(read.member(at, "power_on_seed"), 0, any_u64);
    run.outcome.activation = read.text(read.member(at, "activation"));
    for (const At& failure : read.elements(read.member(at, "failures"))) {
        run.outcome.failures.push_back({
            .name = read.text(read.member(failure, "name")),
            .message = read.text(read.member(failure, "message")),
            .how = read_catch_kind(read, read.member(failure, "how")),
            .runner_line = read.text(read.member(failure, "runner_line")),
        });
    }
    return run;
}

SampleParameters read_sample(Reader& read, const At& at) {
    SampleParameters sample{
        .faults = static_cast<std::uint32_t>(read.whole(read.member(at, "faults"), 1, max_faults)),
        .defects =
            static_cast<std::uint32_t>(read.whole(read.member(at, "defects"), 0, max_defects)),
        .seed = read.whole(read.member(at, "seed"), 0, any_u64),
        .goals = HeldGoals::all,
    };
    const At goals = read.member(at, "goals");
    const auto held = held_goals_named(read.text(goals));
    if (!held) {
        read.refuse(goals.where + " must be all or runners");
    }
    sample.goals = held.value_or(HeldGoals::all);
    return sample;
}

Shard read_shard(Reader& read, const At& at) {
    const std::string text = read.text(at);
    const auto shard = parse_shard(text);
    if (!shard) {
        read.refuse(at.where + " " + ipu_text::debug_quoted(text) + " " + shard.error());
    }
    return shard.value_or(Shard{});
}

std::string read_build(Reader& read, const At& at) {
    std::string digest = read.text(at);
    // Only lowercase hexadecimal digits pass, so an uppercase digest is refused.
    if (digest.size() != build_digest_digits ||
        digest.find_first_not_of("0123456789abcdef") != std::string::npos) {
        read.refuse(at.where + " must be " + std::to_string(build_digest_digits) +
                    " lowercase hexadecimal digits");
    }
    return digest;
}

}  // namespace

std::string shard_json(const ShardResults& results) {
    ordered_json runs = ordered_json::array();
    for (const ShardRun& run : results.runs) {
        runs.push_back(run_json(run));
    }
    // The file holds the sample's parameters, not its list of runs; a merge redraws that list from
    // them.
    const ordered_json document{
        {"format", format_name},
        {"version", format_version},
        {"sample",
         {{"faults", results.sample.faults},
          {"defects", results.sample.defects},
          {"seed", results.sample.seed},
          {"goals", held_goals_name(results.sample.goals)}}},
        {"shard", shard_text(results.shard)},
        {"build", results.build},
        {"jobs", results.timing.jobs},
        {"seconds", results.timing.seconds},
        {"runs", std::move(runs)},
    };
    return document.dump(2) + "\n";
}

std::expected<ShardResults, std::string> parse_shard_json(std::string_view text) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& error) {
        return std::unexpected("not JSON (it goes wrong at byte " + std::to_string(error.byte) +
                               ")");
    }
    const auto format = document.find("format");
    // The format name is checked before the Reader is used, so JSON that is not a shard file gets
    // one short message instead of a complaint about its first missing member.
    if (format == document.end() || !format->is_string() ||
        format->get<std::string>() != format_name) {
        return std::unexpected("not a shard file of ipu-fault-coverage");
    }
    Reader read;
    const At root{document, ""};
    const std::uint64_t version = read.whole(read.member(root, "version"), 0, any_u64);
    // The version is compared only when it was read; a missing or malformed version comes back as
    // the Reader's error at the end.
    if (!read.error() && version != format_version) {
        return std::unexpected("a shard file of version " + std::to_string(version) +
                               "; this tool reads version " + std::to_string(format_version));
    }
    ShardResults results{
        .sample = read_sample(read, read.member(root, "sample")),
        .shard = read_shard(read, read.member(root, "shard")),
        .build = read_build(read, read.member(root, "build")),
        .timing = {},
        .runs = {},
    };
    // jobs ranges from 1 to the largest unsigned, so the cast cannot truncate.
    results.timing.jobs = static_cast<unsigned>(
        read.whole(read.member(root, "jobs"), 1, std::numeric_limits<unsigned>::max()));
    results.timing.seconds = read.seconds(read.member(root, "seconds"));
    for (const At& run : read.elements(read.member(root, "runs"))) {
        results.runs.push_back(read_run(read, run));
    }
    // All fields were read, with placeholders after any refusal; only the first refusal is
    // returned.
    if (read.error()) {
        return std::unexpected(*read.error());
    }
    return results;
}

std::expected<ShardResults, std::string> read_shard_file(const std::filesystem::path& path) {
    const auto text = file_text(path);
    if (!text) {
        // Both kinds of error begin with the file's path.
        return std::unexpected(path.string() +
                               ": cannot read it: " + ipu_text::os_error_message(text.error()));
    }
    auto results = parse_shard_json(*text);
    if (!results) {
        return std::unexpected(path.string() + ": " + results.error());
    }
    return results;
}

}  // namespace ipu_fault_coverage
