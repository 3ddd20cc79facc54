#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ipu_package/profile_view.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ipu_profile/json_forms.hpp"
#include "ipu_profile/profile_summary.hpp"
#include "ipu_profile/step_kinds.hpp"
#include "ipu_profile/tile_timeline.hpp"

namespace ipu_profile {

// Gathers what the heat map page shows while a profile is shown to it (by
// ProfileView::open as it checks the file): the summary, and the timeline of every
// tile on the chip in its compact form (tile_timeline.hpp). What it keeps is bounded
// whatever the profile's size, and so is the page. The texts it is shown must live
// until write().
class HeatmapPageBuilder final : public ipu_package::ProfileVisitor {
  public:
    // Steps named on the page; samples of further steps are named "other steps" with
    // their kind.
    static constexpr std::size_t kMaxNames = 512;

    HeatmapPageBuilder();

    void tile(std::uint32_t physical_tile, std::size_t sample_count) override;
    void sample(const ipu_package::CheckedSample& sample) override;

    // Writes one self-contained HTML page to `out`: the cycles per kind as a bar, a
    // heat map of the chip by physical row and column coloured by a chosen kind's share
    // of each tile's cycles with the tile's numbers on hover, the `costliest` costliest
    // steps, and the timeline of a tile chosen by clicking it. The page loads nothing:
    // its style, script and data are all inside it, and its content policy forbids
    // fetching anything. `title` names the profile on the page. Every text from the
    // profile reaches the page as data, never as markup, cut to kMaxTextBytes. Whether
    // `out` took the text is for the caller to check.
    void write(std::uint64_t clock_hz, std::string_view title, std::ostream& out,
               std::size_t costliest = 20) &&;

  private:
    struct PageName {
        std::string_view operation;
        std::string_view kernel;
        ipu_package::ProfileStepKind kind;
    };

    std::uint32_t name_of(const ipu_package::CheckedSample& sample);

    SummaryBuilder summary_;
    std::vector<TileTimeline> timelines_;  // by physical tile number, for the chip's tiles
    TileTimeline* timeline_ = nullptr;     // of the last tile entry, when it is on the chip
    std::vector<PageName> names_;
    // By summary step and kind: the page's number of that name plus one, 0 when it has none.
    std::vector<std::array<std::uint32_t, step_kind_count>> name_numbers_;
    // By kind: the number plus one of the name "other steps", 0 while unused.
    std::array<std::uint32_t, step_kind_count> other_numbers_{};
};

// The longest text from the profile that the page shows; longer ones are cut at a
// character boundary and end in "…".
inline constexpr std::size_t kMaxTextBytes = 128;

// `json` as text that may stand inside an HTML <script> element: '<', '>' and '&'
// are written as \u escapes, so no text in it can close the element or open a comment.
std::string script_safe_json(const Json& json);

}  // namespace ipu_profile
