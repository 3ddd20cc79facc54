/*
 * Keeps an ipu_file::ReplacingFile that claims the target before the run and replaces it only
 * after the profile is written. create turns ReplacingFile's error into text. commit writes the
 * report, stamped with profile_schema_version, into the file's descriptor, then commits it with a
 * flush.
 */
#include "profile_file.hpp"

#include <utility>

#include "ipu_package/profile_writer.hpp"

namespace ipu_gemm {

std::expected<PendingProfileFile, std::string> PendingProfileFile::create(std::string target) {
    auto file = ipu_file::ReplacingFile::create(std::move(target));
    if (!file) {
        return std::unexpected(file.error().text());
    }
    return PendingProfileFile(std::move(*file));
}

std::expected<void, std::string> PendingProfileFile::commit(
    const ipu_package::ProfileReport& report) {
    // A negative descriptor skips the write and goes straight to the commit. If the write fails,
    // the file is discarded before returning, so the target is left untouched.
    if (file_.descriptor() >= 0) {
        const auto written =
            ipu_package::write_profile(report, profile_schema_version, file_.descriptor());
        if (!written) {
            file_.discard();
            return std::unexpected("cannot write the profile: " + written.error().display());
        }
    }
    if (auto committed = file_.commit(ipu_file::Flush::yes); !committed) {
        return std::unexpected(committed.error().text());
    }
    return {};
}

}  // namespace ipu_gemm
