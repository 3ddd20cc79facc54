/*
 * Checks how a build is fingerprinted: which executables make up the suite, and a digest over
 * their contents. The digest changes with any byte, with where one file ends and the next begins,
 * and with the order of the files, but not with their names. A path that cannot be read gives an
 * error naming the path and the system's reason instead of a digest.
 */
#include "ipu_fault_coverage/build_digest.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "test_support/temp_dir.hpp"

namespace ipu_fault_coverage {
namespace {

TEST(BuildDigest, TheSuiteAndItsFiveRunnersInTheRunnerDirectory) {
    // The suite binary comes first, then the five runners joined to the runner directory, in this
    // fixed order.
    EXPECT_EQ(suite_executables("/b/suite", "/r"),
              (std::vector<std::filesystem::path>{"/b/suite", "/r/ipu-host-e2e",
                                                  "/r/ipu-hardware-e2e", "/r/ipu-randomized-e2e",
                                                  "/r/ipu-gemm-e2e", "/r/ipu-attention-f16-e2e"}));
}

TEST(BuildDigest, TellsFilesApartByTheirBytesAndWhereEachEnds) {
    const test_support::TempDir dir;
    // Writes the bytes to a file of that name in the temporary directory and returns its path; a
    // name used again is simply rewritten.
    const auto file = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir.path() / name, std::ios::binary) << bytes;
        return dir.path() / name;
    };
    const auto digest = [](const std::vector<std::filesystem::path>& paths) {
        const auto made = build_digest(paths);
        EXPECT_TRUE(made.has_value()) << made.error();
        // A failed digest is reported and then compares as an empty text, so the remaining checks
        // still run.
        return made.value_or("");
    };
    // SHA-256 of "0\n", the size of an empty file and no bytes.
    EXPECT_EQ(digest({file("empty", "")}),
              "9a271f2a916b0b6ee6cecb2426f0b3206ef074578be55d9bc94f6f3fe3ab86aa");
    const std::string ab_c = digest({file("ab", "ab"), file("c", "c")});
    EXPECT_EQ(digest({file("ab-copy", "ab"), file("c-copy", "c")}), ab_c)
        << "the same bytes in other files";
    // Both lists hold the bytes "abc" in all, so only where each file ends tells them apart.
    EXPECT_NE(digest({file("a", "a"), file("bc", "bc")}), ab_c);
    // The same two files in the other order give another digest.
    EXPECT_NE(digest({file("c", "c"), file("ab", "ab")}), ab_c);
    EXPECT_NE(digest({file("ab", "ab"), file("c", "d")}), ab_c);
}

TEST(BuildDigest, AFileThatCannotBeReadIsNamedWithTheReason) {
    const test_support::TempDir dir;
    const std::filesystem::path missing = dir.path() / "ipu-gemm-e2e";
    EXPECT_EQ(build_digest({missing, dir.path()}).error(),
              "cannot read " + missing.string() + ": No such file or directory");
    // The directory comes first here and is the path named, so the error is for the first path in
    // order that cannot be read.
    EXPECT_EQ(build_digest({dir.path(), missing}).error(),
              "cannot read " + dir.path().string() + ": Is a directory");
}

}  // namespace
}  // namespace ipu_fault_coverage
