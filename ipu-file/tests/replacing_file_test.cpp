/*
 * Checks ReplacingFile in a temporary directory: the target's content changes only at commit and
 * keeps its mode, a dropped or moved object leaves no new file behind, and failures carry the
 * system's reason. entries() counts directory entries to show which files exist, content() reads a
 * whole file, and put() writes through the object's descriptor.
 */
#include "ipu_file/replacing_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "test_support/temp_dir.hpp"

namespace ipu_file {
namespace {

namespace fs = std::filesystem;

std::size_t entries(const fs::path& directory) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory), {}));
}

std::string content(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The permissions open() gives a new file here.
fs::perms new_file_perms(const fs::path& directory) {
    // Creating and removing a throwaway file shows the mode that this process's umask gives, which
    // a target that does not exist yet should also get.
    const fs::path probe = directory / "probe";
    { std::ofstream(probe) << ""; }
    const fs::perms perms = fs::status(probe).permissions();
    fs::remove(probe);
    return perms;
}

void put(const ReplacingFile& file, std::string_view text) {
    ASSERT_EQ(::write(file.descriptor(), text.data(), text.size()),
              static_cast<ssize_t>(text.size()));
}

TEST(ReplacingFile, TheTargetChangesOnlyAtTheCommitAndKeepsItsPermissions) {
    const test_support::TempDir directory;
    const fs::path fresh = directory.path() / "fresh";
    const fs::path older = directory.path() / "older";
    { std::ofstream(older) << "older"; }
    fs::permissions(older, fs::perms::owner_read | fs::perms::owner_write);
    // There are four runs, one for each flush setting with each target. fresh does not exist in
    // the first run, but it exists from the second run on, so later runs replace it.
    for (const Flush flush : {Flush::no, Flush::yes}) {
        for (const fs::path& target : {fresh, older}) {
            const auto before = fs::exists(target) ? content(target) : "";
            const auto perms = fs::exists(target) ? fs::status(target).permissions()
                                                  : new_file_perms(directory.path());
            auto file = ReplacingFile::create(target.string());
            ASSERT_TRUE(file.has_value()) << file.error().text();
            EXPECT_EQ(fs::path(file->path()).parent_path(), directory.path());
            put(*file, "new content");
            // Written but not committed, the target still reads as before.
            EXPECT_EQ(fs::exists(target) ? content(target) : "", before);

            ASSERT_TRUE(file->commit(flush).has_value());
            EXPECT_EQ(content(target), "new content");
            EXPECT_EQ(fs::status(target).permissions(), perms);
            // Only fresh and older remain in the directory.
            EXPECT_EQ(entries(directory.path()), 2u) << "the new file became the target";
            EXPECT_EQ(file->commit(flush).error().text(), "it was already committed or discarded");
        }
    }
}

TEST(ReplacingFile, AnAbandonedFileLeavesTheTargetAsItWas) {
    const test_support::TempDir directory;
    const fs::path target = directory.path() / "target";
    { std::ofstream(target) << "kept"; }
    {
        auto file = ReplacingFile::create(target.string());
        ASSERT_TRUE(file.has_value());
        put(*file, "lost");
        // The moved-from object holds fd -1, so its destructor does nothing, while `moved` removes
        // the new file when the block ends.
        const ReplacingFile moved = std::move(*file);
        EXPECT_EQ(entries(directory.path()), 2u);
    }
    EXPECT_EQ(entries(directory.path()), 1u);
    EXPECT_EQ(content(target), "kept");
}

TEST(ReplacingFile, UnwritablePlacesFailWithTheSystemsReason) {
    const test_support::TempDir directory;
    // The parent directory is missing, so mkostemp fails with ENOENT at Step::create.
    const auto missing = ReplacingFile::create((directory.path() / "no/such").string());
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text(), "cannot create a file beside it: No such file or directory");

    // A target that is a directory with something in it is found out at the rename.
    fs::create_directories(directory.path() / "taken" / "inside");
    auto file = ReplacingFile::create((directory.path() / "taken").string());
    ASSERT_TRUE(file.has_value());
    const auto committed = file->commit(Flush::no);
    ASSERT_FALSE(committed.has_value());
    EXPECT_EQ(committed.error().text(), "cannot move it into place: Is a directory");
    // After the failed rename, commit unlinks the new file, so the directory holds just `taken`.
    EXPECT_EQ(entries(directory.path()), 1u) << "only the directory is left";
}

}  // namespace
}  // namespace ipu_file
