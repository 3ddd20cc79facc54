/*
 * Checks the shard file. shard_json writes a ShardResults as JSON. parse_shard_json reads it back,
 * or gives one sentence for the first thing it refuses, naming the member by its path, such as
 * "runs"[0]."fault". read_shard_file reads a file from disk and puts its path before any error.
 * Each refusal test starts from the valid text of two_runs and changes it through changed, so only
 * the intended refusal applies.
 */
#include "ipu_fault_coverage/shard_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <span>

#include "test_support/temp_dir.hpp"

namespace ipu_fault_coverage {
namespace {

using nlohmann::json;

// Two runs: one caught in every way a case can end, with a runner line that is not
// UTF-8; one neither activated nor caught.
ShardResults two_runs() {
    // The largest 64-bit power-on seed, to show the whole range is written and read back.
    FaultOutcome caught{
        .fault = ipu_sim::parse_fault("exchange-receiver:flip,bit=3,tile=700").value(),
        .power_on_seed = 18446744073709551615u,
        .activation = "ipu-sim: injected fault changed tile 700",
        .failures = {}};
    // One failure for each of the five ways a case can end.
    const CatchKind ways[] = {CatchKind::WrongResult, CatchKind::SuiteCheck, CatchKind::TimeLimit,
                              CatchKind::Crash, CatchKind::RunnerError};
    for (const CatchKind how : ways) {
        caught.failures.push_back(
            {.name = "direct_multicast_works",
             .message = "hardware capability \"multicast\" failed with ...",
             .how = how,
             .runner_line = "ipu-hardware-e2e: tile 3 read \xff\xfe\n\t\"x\""});
    }
    FaultOutcome missed{.fault = ipu_sim::parse_fault("sync:skip,one-in=4,seed=9").value(),
                        .power_on_seed = 0,
                        .activation = "",
                        .failures = {}};
    // Sixty-four 'a's make a valid build of 64 lowercase hexadecimal digits; runs numbered 1 and 4
    // are read back as they are, with no run between them.
    return {.sample = {.faults = 60, .defects = 2, .seed = 2026, .goals = HeldGoals::runners},
            .shard = {2, 3},
            .build = std::string(64, 'a'),
            .timing = {.jobs = 2, .seconds = 6.25},
            .runs = {{1, caught}, {4, missed}}};
}

TEST(ShardFile, ReadsBackWhatItWroteByteForByte) {
    const ShardResults written = two_runs();
    const auto read = parse_shard_json(shard_json(written));
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->sample, written.sample);
    EXPECT_EQ(read->shard, written.shard);
    EXPECT_EQ(read->build, written.build);
    EXPECT_EQ(read->timing.jobs, 2u);
    // 6.25 is exact in binary, so comparing the doubles for equality holds.
    EXPECT_EQ(read->timing.seconds, 6.25);
    ASSERT_EQ(read->runs.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read->runs[i].run, written.runs[i].run);
        // Outcomes compare whole, so every failure and its runner line must come back byte for
        // byte.
        EXPECT_EQ(read->runs[i].outcome, written.runs[i].outcome);
    }
}

struct Refusal {
    std::string text;
    std::string error;
};

// Each text must be refused with exactly its sentence; ASSERT stops at the first text that is
// accepted.
void expect_refusals(std::span<const Refusal> refusals) {
    for (const Refusal& refusal : refusals) {
        const auto read = parse_shard_json(refusal.text);
        ASSERT_FALSE(read.has_value()) << refusal.error;
        EXPECT_EQ(read.error(), refusal.error);
    }
}

// A shard file of two_runs() with `change` made to it.
std::string changed(const std::function<void(json&)>& change) {
    // nlohmann::json keeps object members in a std::map, so dump writes them in sorted key order,
    // and document order in these texts is alphabetical.
    json document = json::parse(shard_json(two_runs()));
    change(document);
    return document.dump();
}

TEST(ShardFile, RefusesWhatIsNotAShardFileOfThisVersion) {
    const std::string valid = shard_json(two_runs());
    // Byte positions count from 1: an empty text goes wrong at byte 1, and the first 100 bytes of
    // a valid file go wrong at byte 101. Valid JSON that is not an object, an object with another
    // format, and a list nested 100000 deep all get the same refusal.
    const Refusal refusals[] = {
        {"", "not JSON (it goes wrong at byte 1)"},
        {valid.substr(0, 100), "not JSON (it goes wrong at byte 101)"},
        {"[]", "not a shard file of ipu-fault-coverage"},
        {R"({"testsuites": []})", "not a shard file of ipu-fault-coverage"},
        {std::string(100000, '[') + std::string(100000, ']'),
         "not a shard file of ipu-fault-coverage"},
        {changed([](json& d) { d["format"] = "ipu-fault-coverage"; }),
         "not a shard file of ipu-fault-coverage"},
        {changed([](json& d) { d["version"] = 2; }),
         "a shard file of version 2; this tool reads version 1"},
        {changed([](json& d) { d.erase("version"); }), "\"version\" is missing"},
    };
    expect_refusals(refusals);
}

TEST(ShardFile, RefusesTheSampleOrPartNotAsItWritesThemSayingWhere) {
    // A sample that is not an object is read as one missing its members. Numbers must be whole and
    // in range whatever their JSON type, so 0, -60, 60.5 and "60" all get one sentence. The shard
    // is checked with the command line's wording, and jobs here may go up to the largest 32-bit
    // value.
    const Refusal refusals[] = {
        {changed([](json& d) { d.erase("sample"); }), "\"sample\" is missing"},
        {changed([](json& d) { d["sample"] = 60; }), "\"sample\".\"faults\" is missing"},
        {changed([](json& d) { d["sample"]["faults"] = 0; }),
         "\"sample\".\"faults\" must be a whole number from 1 to 100000"},
        {changed([](json& d) { d["sample"]["faults"] = -60; }),
         "\"sample\".\"faults\" must be a whole number from 1 to 100000"},
        {changed([](json& d) { d["sample"]["faults"] = 60.5; }),
         "\"sample\".\"faults\" must be a whole number from 1 to 100000"},
        {changed([](json& d) { d["sample"]["faults"] = "60"; }),
         "\"sample\".\"faults\" must be a whole number from 1 to 100000"},
        {changed([](json& d) { d["sample"]["defects"] = 100001; }),
         "\"sample\".\"defects\" must be a whole number from 0 to 100000"},
        {changed([](json& d) { d["sample"]["seed"] = 18446744073709551616.0; }),
         "\"sample\".\"seed\" must be a whole number from 0 to 18446744073709551615"},
        {changed([](json& d) { d["sample"]["goals"] = "some"; }),
         "\"sample\".\"goals\" must be all or runners"},
        {changed([](json& d) { d["shard"] = "4/3"; }),
         "\"shard\" \"4/3\" names no part (K/N needs 1 <= K <= N <= 100000)"},
        {changed([](json& d) { d["shard"] = 2; }), "\"shard\" must be a text"},
        {changed([](json& d) { d.erase("build"); }), "\"build\" is missing"},
        {changed([](json& d) { d["build"] = std::string(63, 'a'); }),
         "\"build\" must be 64 lowercase hexadecimal digits"},
        {changed([](json& d) { d["build"] = std::string(63, 'a') + "A"; }),
         "\"build\" must be 64 lowercase hexadecimal digits"},
        {changed([](json& d) { d["jobs"] = 0; }),
         "\"jobs\" must be a whole number from 1 to 4294967295"},
        {changed([](json& d) { d["seconds"] = -1; }),
         "\"seconds\" must be a number of seconds, not negative"},
    };
    expect_refusals(refusals);
}

TEST(ShardFile, RefusesRunsNotAsItWritesThemSayingWhere) {
    // Errors inside runs carry the index and the member. A fault text is checked by the
    // simulator's own parser, and its reason follows the colon.
    const Refusal refusals[] = {
        {changed([](json& d) { d["runs"] = json::object(); }), "\"runs\" must be a list"},
        {changed([](json& d) { d["runs"][1].erase("run"); }), "\"runs\"[1].\"run\" is missing"},
        {changed([](json& d) { d["runs"][0]["fault"] = "sync:skip,bit=3"; }),
         "\"runs\"[0].\"fault\" must be a fault the device reads: " +
             ipu_sim::parse_fault("sync:skip,bit=3").error()},
        {changed([](json& d) { d["runs"][0]["power_on_seed"] = -1; }),
         "\"runs\"[0].\"power_on_seed\" must be a whole number from 0 to 18446744073709551615"},
        {changed([](json& d) {
             d["runs"][1]["activation"] = json{{"bytes", {65, 256}}};
         }),
         "\"runs\"[1].\"activation\" must be a text"},
        {changed([](json& d) { d["runs"][1]["failures"] = nullptr; }),
         "\"runs\"[1].\"failures\" must be a list"},
        {changed([](json& d) { d["runs"][0]["failures"][2]["how"] = "hang"; }),
         "\"runs\"[0].\"failures\"[2].\"how\" must be wrong-result, suite-check, time-limit, "
         "crash or runner-error"},
        // The first refusal in document order is the one given.
        {changed([](json& d) {
             // In sorted order "jobs" comes before "runs", so the jobs refusal is the one given.
             d["runs"][1]["fault"] = 7;
             d["jobs"] = -2;
         }),
         "\"jobs\" must be a whole number from 1 to 4294967295"},
    };
    expect_refusals(refusals);
}

TEST(ShardFile, AFileThatCannotBeReadIsNamedWithTheReason) {
    const test_support::TempDir dir;
    const std::filesystem::path missing = dir.path() / "shard-1.json";
    // A missing file and a directory are each refused with the system's reason after the path.
    EXPECT_EQ(read_shard_file(missing).error(),
              missing.string() + ": cannot read it: No such file or directory");
    EXPECT_EQ(read_shard_file(dir.path()).error(),
              dir.path().string() + ": cannot read it: Is a directory");

    // These 11 bytes end in the middle of an object, so the parser goes wrong at byte 12, just
    // past the end.
    std::ofstream(missing) << "{\"format\": ";
    EXPECT_EQ(read_shard_file(missing).error(),
              missing.string() + ": not JSON (it goes wrong at byte 12)");
}

}  // namespace
}  // namespace ipu_fault_coverage
