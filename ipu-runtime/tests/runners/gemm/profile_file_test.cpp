/*
 * Tests PendingProfileFile. create() reserves a file for the target without putting anything at
 * the target path. commit() writes a report so that the target is then the directory's only entry,
 * has mode 0644 and reads back equal to the report.
 */
#include "profile_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ipu_package/input_stream.hpp"
#include "test_support/temp_dir.hpp"

namespace ipu_gemm {
namespace {

namespace fs = std::filesystem;

// The number of entries in `directory`.
std::size_t entries(const fs::path& directory) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory), {}));
}

// A small report with one tile holding a single compute sample and one tile with an empty sample
// list, so the round trip covers both cases.
const ipu_package::ProfileReport report{
    1'850'000'000,
    {{0, {{{0, 1, 0, "block products", ipu_package::ProfileStepKind::Compute, "gemm", {}}, 5, 9}}},
     {2, {}}}};

TEST(PendingProfileFile, CommitPutsTheWholeReportAtTheTargetAndNothingElse) {
    const test_support::TempDir directory;
    const std::string target = (directory.path() / "profile.capnp").string();
    auto file = PendingProfileFile::create(target);
    ASSERT_TRUE(file.has_value()) << file.error();
    EXPECT_FALSE(fs::exists(target)) << "nothing at the target before the commit";

    ASSERT_TRUE(file->commit(report).has_value());
    // A single entry shows the pending file became the target rather than staying beside it.
    EXPECT_EQ(entries(directory.path()), 1u) << "the temporary file became the target";
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    const auto read = ipu_package::ProfileReport::read(
        ipu_package::InputStream::from_fd(::open(target.c_str(), O_RDONLY | O_CLOEXEC)));
    ASSERT_TRUE(read.has_value()) << read.error().debug();
    // Comparing whole reports checks the clock, every tile and every sample field at once.
    EXPECT_EQ(*read, report);
}

}  // namespace
}  // namespace ipu_gemm
