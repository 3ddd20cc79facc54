/*
 * Checks that a TempDir's directory, together with anything created under it, is gone once the
 * object is destroyed.
 */
#include "test_support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace test_support {
namespace {

TEST(TempDir, IsRemovedWithEverythingInIt) {
    // Declared outside the block so that the path can still be checked after the TempDir is gone.
    std::filesystem::path kept;
    {
        TempDir directory;
        kept = directory.path();
        std::filesystem::create_directories(kept / "nested");
        EXPECT_TRUE(std::filesystem::is_directory(kept / "nested"));
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace test_support
