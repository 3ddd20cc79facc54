#pragma once

#include "ipu_package/profile_report.hpp"
#include "ipu_package/profile_view.hpp"

namespace ipu_package::fixtures {

// Writes down everything ProfileView::open shows it, as the report it describes, so
// that what a visitor sees can be held against what ProfileReport::read returns.
class ReportRecorder final : public ProfileVisitor {
  public:
    void profile(std::uint64_t clock_hz) override;
    void tile(std::uint32_t physical_tile, std::size_t sample_count) override;
    void sample(const CheckedSample& sample) override;
    void metadata_entry(std::string_view name, std::string_view value) override;

    const ProfileReport& report() const { return report_; }

  private:
    ProfileReport report_;
};

}  // namespace ipu_package::fixtures
