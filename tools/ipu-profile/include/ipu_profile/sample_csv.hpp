#pragma once

#include <cstdint>
#include <ipu_package/profile_view.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ipu_profile/json_forms.hpp"
#include "ipu_profile/tile_position.hpp"

namespace ipu_profile {

// The CSV header line's fields, in column order.
inline constexpr std::string_view sample_csv_header =
    "physical_tile,row,column,sample,kind,operation,kernel,local_index,phase,epoch,"
    "start_cycle,end_cycle,cycles,metadata";

// Writes a profile to `out` as CSV while it is shown (by ProfileView::open as it
// checks the file): the header, then one line per sample in the profile's order.
// `sample` numbers the samples of each tile entry from 0; `cycles` is 0 for a sample
// that ends before it starts; `metadata` is the step's metadata as a JSON object.
// Fields are quoted where they need it. Streams out line by line; what it wrote is
// worth keeping only when the check succeeds. Whether `out` took the text is for the
// caller to check.
class SampleCsvWriter final : public ipu_package::ProfileVisitor {
  public:
    explicit SampleCsvWriter(std::ostream& out);

    void tile(std::uint32_t physical_tile, std::size_t sample_count) override;
    void sample(const ipu_package::CheckedSample& sample) override;
    void metadata_entry(std::string_view name, std::string_view value) override;

    // Writes out the rest, once everything has been shown.
    void finish();

  private:
    // Ends the line of the last sample with its metadata.
    void end_line();
    void flush();

    std::ostream& out_;
    std::string lines_;  // on their way out
    bool line_open_ = false;
    std::uint32_t physical_tile_ = 0;
    TilePosition position_;
    std::uint64_t sample_index_ = 0;  // within the tile entry
    std::vector<MetadataEntry> metadata_;
};

}  // namespace ipu_profile
