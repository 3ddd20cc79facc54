#include "ipu_profile/sample_csv.hpp"

#include "ipu_profile/json_forms.hpp"
#include "ipu_profile/sample_timing.hpp"
#include "ipu_profile/step_kinds.hpp"
#include "ipu_profile/tile_position.hpp"

namespace ipu_profile {
namespace {

// Joins fields into one CSV line.
class CsvLine {
  public:
    CsvLine& text(std::string_view field) { return raw(csv_field(field)); }

    CsvLine& number(std::uint64_t value) { return raw(std::to_string(value)); }

    const std::string& line() {
        line_ += '\n';
        return line_;
    }

  private:
    CsvLine& raw(std::string_view field) {
        if (!line_.empty()) {
            line_ += ',';
        }
        line_ += field;
        return *this;
    }

    std::string line_;
};

}  // namespace

std::string csv_field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    quoted += '"';
    return quoted;
}

void write_sample_csv(const ipu_package::ProfileView& view, std::ostream& out) {
    using ipu_package::text_of;
    out << sample_csv_header << '\n';
    for (const auto tile : view.root().getTiles()) {
        const std::uint32_t physical_tile = tile.getPhysicalTile();
        const TilePosition position = tile_position(physical_tile);
        const auto samples = tile.getSamples();
        for (unsigned index = 0; index < samples.size(); ++index) {
            const auto sample = samples[index];
            const auto step = sample.getStep();
            out << CsvLine()
                       .number(physical_tile)
                       .number(position.row)
                       .number(position.column)
                       .number(index)
                       .text(step_kind_name(ipu_package::kind_of(step.getKind())))
                       .text(text_of(step.getOperation()))
                       .text(text_of(step.getKernel()))
                       .number(step.getLocalIndex())
                       .number(step.getPhase())
                       .number(step.getEpoch())
                       .number(sample.getStartCycle())
                       .number(sample.getEndCycle())
                       .number(sample_cycles(sample.getStartCycle(), sample.getEndCycle()))
                       .text(json_text(metadata_json(step.getMetadata())))
                       .line();
        }
    }
}

}  // namespace ipu_profile
