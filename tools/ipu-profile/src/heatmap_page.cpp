/*
 * Collects a heat map page while a profile is checked, as a profile visitor: tile() and sample()
 * feed every sample to a summary builder and, for tiles on the chip, to that tile's timeline, and
 * each sample gets a name number for its step and kind. tile() has to come before its tile's
 * samples, because it picks the timeline they are added to. write() runs once, at the end. It
 * finishes the summary, builds one JSON data object, and splices that object and each tile's
 * timeline digits into the page template at two markers.
 */
#include "ipu_profile/heatmap_page.hpp"

#include <ipu_exchange/topology.hpp>

#include "heatmap_page_template.hpp"
#include "ipu_profile/sample_timing.hpp"
#include "ipu_profile/step_kinds.hpp"
#include "ipu_profile/summary_json.hpp"
#include "ipu_profile/tile_position.hpp"

namespace ipu_profile {
namespace {

// write() cuts the template at these markers and expects the data marker to come before the
// timelines marker.
constexpr std::string_view data_marker = "@PROFILE_DATA@";
constexpr std::string_view timelines_marker = "@PROFILE_TIMELINES@";
// The shared name for steps that arrive after kMaxNames names have been given out.
constexpr std::string_view other_steps = "other steps";
// The tiles off the chip that the page names; it counts the rest.
constexpr std::size_t kOffChipTilesNamed = 20;

// `text` cut to at most kMaxTextBytes, at a character boundary, ending in "…".
std::string page_text(std::string_view text) {
    if (text.size() <= kMaxTextBytes) {
        return std::string(text);
    }
    std::size_t cut = kMaxTextBytes;
    // Steps back over UTF-8 continuation bytes (top bits 10), so the cut lands at the start of a
    // character. For example, if the byte at kMaxTextBytes is the third byte of a three-byte
    // character, cut moves back two bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) {
        --cut;
    }
    std::string shortened(text.substr(0, cut));
    shortened += "\u2026";
    return shortened;
}

// The summarised tiles that lie on the chip, in order of their numbers.
std::vector<const TileTotals*> chip_tiles(const ProfileSummary& summary) {
    std::vector<const TileTotals*> tiles;
    for (const TileTotals& totals : summary.tiles) {
        if (on_chip(totals.physical_tile)) {
            tiles.push_back(&totals);
        }
    }
    return tiles;
}

Json tiles_json(const std::vector<const TileTotals*>& tiles,
                const std::vector<TileTimeline>& timelines) {
    Json list = Json::array();
    for (const TileTotals* totals : tiles) {
        // "logical" is null when the tile has no logical number.
        const std::optional<std::uint16_t> logical = c600_logical_tile(totals->physical_tile);
        list.push_back({
            {"physical", totals->physical_tile},
            {"logical", logical ? Json(*logical) : Json(nullptr)},
            {"samples", totals->samples},
            {"cycles", totals->cycles},
            {"per", timelines[totals->physical_tile].samples_per_entry()},
        });
    }
    return list;
}

Json off_chip_json(const ProfileSummary& summary) {
    Json named = Json::array();
    std::size_t count = 0;
    for (const TileTotals& totals : summary.tiles) {
        if (!on_chip(totals.physical_tile)) {
            // Counting goes on past the limit: "count" is the total of off-chip tiles, while
            // "first" holds only the first kOffChipTilesNamed of them.
            if (count++ < kOffChipTilesNamed) {
                named.push_back(totals.physical_tile);
            }
        }
    }
    return {{"count", count}, {"first", std::move(named)}};
}

Json costliest_json(const ProfileSummary& summary, std::size_t costliest) {
    Json steps = costliest_steps_json(summary, costliest, StepKindForm::index);
    for (Json& step : steps) {
        // Step names in the costliest list are shortened the same way as the page's other text.
        step["operation"] = page_text(step["operation"].get<std::string>());
        step["kernel"] = page_text(step["kernel"].get<std::string>());
    }
    return steps;
}

}  // namespace

HeatmapPageBuilder::HeatmapPageBuilder() : timelines_(ipu_exchange::c600_tile_count) {}

void HeatmapPageBuilder::tile(std::uint32_t physical_tile, std::size_t sample_count) {
    summary_.tile(physical_tile, sample_count);
    // Off-chip tiles get a null timeline, so their samples only reach the summary.
    timeline_ = on_chip(physical_tile) ? &timelines_[physical_tile] : nullptr;
}

void HeatmapPageBuilder::sample(const ipu_package::CheckedSample& sample) {
    summary_.sample(sample);
    if (timeline_ != nullptr) {
        timeline_->add(sample.start_cycle, sample_cycles(sample.start_cycle, sample.end_cycle),
                       name_of(sample));
    }
}

std::uint32_t HeatmapPageBuilder::name_of(const ipu_package::CheckedSample& sample) {
    // Names are kept per pair of the summary's last step and the sample's kind. A stored 0 means
    // no name yet, so numbers start at 1 and the result is one less. For example, the first pair
    // seen is stored as 1 and returns 0, its index in names_.
    const std::size_t step = summary_.last_step();
    if (step >= name_numbers_.size()) {
        name_numbers_.resize(step + 1);
    }
    std::uint32_t& number = name_numbers_[step][step_kind_index(sample.kind)];
    if (number == 0) {
        // Past kMaxNames, each new pair shares its kind's "other steps" name. names_ therefore
        // grows to at most kMaxNames plus one entry per kind.
        if (names_.size() < kMaxNames) {
            names_.push_back({sample.operation, sample.kernel, sample.kind});
            number = static_cast<std::uint32_t>(names_.size());
        } else {
            // One "other steps" name per kind, after the named steps.
            std::uint32_t& other = other_numbers_[step_kind_index(sample.kind)];
            if (other == 0) {
                names_.push_back({other_steps, {}, sample.kind});
                other = static_cast<std::uint32_t>(names_.size());
            }
            number = other;
        }
    }
    return number - 1;
}

std::string script_safe_json(const Json& json) {
    const std::string text = json_text(json);
    std::string safe;
    safe.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '<':
                safe += "\\u003c";
                break;
            case '>':
                safe += "\\u003e";
                break;
            case '&':
                safe += "\\u0026";
                break;
            default:
                safe += c;
        }
    }
    return safe;
}

// Callable only on an rvalue, because it moves summary_ into finish().
void HeatmapPageBuilder::write(std::uint64_t clock_hz, std::string_view title, std::ostream& out,
                               std::size_t costliest) && {
    Json names = Json::array();
    for (const PageName& name : names_) {
        names.push_back(
            {page_text(name.operation), page_text(name.kernel), step_kind_index(name.kind)});
    }
    Json kinds = Json::array();
    for (const ProfileStepKind kind : all_step_kinds) {
        kinds.push_back(step_kind_name(kind));
    }
    const ProfileSummary summary = std::move(summary_).finish(clock_hz);
    const std::vector<const TileTotals*> tiles = chip_tiles(summary);
    const Json data = {
        {"title", page_text(title)},
        {"clock_hz", summary.clock_hz},
        {"tile_count", summary.tiles.size()},
        {"samples", summary.samples},
        {"reversed_samples", summary.reversed_samples},
        {"span", summary.span ? Json{{"first_cycle", summary.span->first_cycle},
                                     {"last_cycle", summary.span->last_cycle}}
                              : Json(nullptr)},
        {"kinds", std::move(kinds)},
        {"kind_cycles", summary.kind_cycles},
        {"tiles", tiles_json(tiles, timelines_)},
        {"off_chip", off_chip_json(summary)},
        {"names", std::move(names)},
        {"costliest", costliest_json(summary, costliest)},
    };
    // The timelines' digits need no escaping, so they stand in a text element of their
    // own, one line per tile of "tiles".
    const std::size_t data_at = heatmap_page_template.find(data_marker);
    const std::size_t timelines_at = heatmap_page_template.find(timelines_marker);
    // The template is written as: the text before the data marker, the data, the text between the
    // two markers, the timelines, then the text after the timelines marker.
    const std::size_t after_data = data_at + data_marker.size();
    out << heatmap_page_template.substr(0, data_at) << script_safe_json(data)
        << heatmap_page_template.substr(after_data, timelines_at - after_data);
    // Timelines go out in the same order as "tiles", so the page pairs line n with tile n.
    for (const TileTotals* tile : tiles) {
        out << timelines_[tile->physical_tile].digits() << '\n';
    }
    out << heatmap_page_template.substr(timelines_at + timelines_marker.size());
}

}  // namespace ipu_profile
