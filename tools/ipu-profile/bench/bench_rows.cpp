#include "bench_rows.hpp"

#include <cstdio>

namespace ipu_profile::bench {
namespace {

namespace fs = std::filesystem;

// The rows of our executables' own reads: the owned report, and the suite's.
std::vector<Row> report_rows(const std::string& path, const fs::path& dir, double peak_goal,
                             const std::string& self) {
    return {
        {"ProfileReport::read", {self, {"--report", path}}, 1.3, peak_goal},
        {"ProfileReport::read, heap on 2 MiB pages",
         {self, {"--report", path}, {{"MIMALLOC_LARGE_OS_PAGES", "1"}}}},
        {"the report alone: a copy made in memory, timed in the process",
         {self, {"--copy-report", path}, {}, true}},
        // The suite itself, running only its GEMM case: the stand-in runner hard-links
        // the profile where the case expects its runner's, so the suite's own read of it
        // (and the checks, the report's end and the file's removal) is what is timed.
        {"hardware_e2e, GEMM case",
         {IPU_PROFILE_SUITE_EXECUTABLE,
          {"blocked_gemm_with_cycle_profile_works"},
          {{"TMPDIR", dir.string()}, {"FAKE_RUNNER_PROFILE_LINK", path}}},
         1.3,
         peak_goal},
    };
}

// The rows of ipu-profile's commands, which read the file through the view.
std::vector<Row> tool_rows(const std::string& path, const fs::path& dir, double file_mib) {
    const std::string tool = IPU_PROFILE_EXECUTABLE;
    const auto out = [&](const char* name) { return (dir / name).string(); };
    const double peak_goal = file_mib + 64;
    return {
        {"ipu-profile summary", {tool, {"summary", path}}, 1.2, peak_goal},
        {"ipu-profile html",
         {tool, {"html", path, "-o", out("page.html")}},
         1.2,
         peak_goal,
         out("page.html"),
         10},
        {"ipu-profile csv",
         {tool, {"csv", path, "-o", out("samples.csv")}},
         2.0,
         peak_goal,
         out("samples.csv"),
         0,
         true},
        {"ipu-profile trace",
         {tool, {"trace", path, "-o", out("trace.pftrace")}},
         2.0,
         peak_goal,
         out("trace.pftrace"),
         file_mib,
         true},
    };
}

}  // namespace

std::vector<Row> reading_rows(const std::string& path, const fs::path& dir, double file_mib,
                              double report_mib, const std::string& self) {
    std::vector<Row> rows = report_rows(path, dir, 1.05 * (file_mib + report_mib), self);
    std::vector<Row> tools = tool_rows(path, dir, file_mib);
    rows.insert(rows.end(), tools.begin(), tools.end());
    return rows;
}

Row writing_row(const std::string& output, const std::string& self) {
    const std::uintmax_t bytes = fs::file_size(output);
    const std::string copy = output + ".written";
    char what[160];
    std::snprintf(what, sizeof what, "writing %.1f MiB as ipu-profile does, nothing computed (%s)",
                  static_cast<double>(bytes) / (1024.0 * 1024.0),
                  fs::path(output).filename().c_str());
    return {what, {self, {"--write-bytes", std::to_string(bytes), copy}}, 0, 0, copy};
}

}  // namespace ipu_profile::bench
