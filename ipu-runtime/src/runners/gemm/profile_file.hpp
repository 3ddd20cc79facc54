#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "ipu_file/replacing_file.hpp"
#include "ipu_package/profile_report.hpp"

namespace ipu_gemm {

// The schema version stamped on the profiles this runner writes.
inline constexpr std::uint32_t profile_schema_version = 3;

// A profile on its way to `target`, as an ipu_file::ReplacingFile: made before the
// run, so that a place it cannot be written is known before the work, and put in
// place whole, flushed to disk, once the profile is checked. Move-only.
class PendingProfileFile {
  public:
    // Fails with the text of ipu_file::ReplacingFile::create's error.
    static std::expected<PendingProfileFile, std::string> create(std::string target);

    const std::string& target() const { return file_.target(); }

    // Writes `report` and puts it in place. Fails with "cannot write the profile:
    // REASON" or the text of ipu_file::ReplacingFile::commit's error, the target as
    // it was.
    std::expected<void, std::string> commit(const ipu_package::ProfileReport& report);

  private:
    explicit PendingProfileFile(ipu_file::ReplacingFile file) : file_(std::move(file)) {}

    ipu_file::ReplacingFile file_;
};

}  // namespace ipu_gemm
