#include "ipu_profile/sample_csv.hpp"

#include <charconv>
#include <cstring>

#include "append_in_place.hpp"
#include "ipu_profile/sample_timing.hpp"
#include "ipu_profile/step_kinds.hpp"
#include "special_bytes.hpp"

namespace ipu_profile {
namespace {

constexpr std::size_t kFlushBytes = std::size_t{1} << 20;
// The number fields of a line, each of up to 20 digits and a comma.
constexpr std::size_t kNumberFields = 10;
constexpr std::size_t kMostNumberBytes = 21;

// Writes `value` in decimal and a comma at `at`; returns the byte after them.
char* put_number_field(char* at, std::uint64_t value) {
    if (value < 10) {  // epochs, sample 0 to 9 and the like: one digit, no conversion
        *at++ = static_cast<char>('0' + value);
    } else {
        at = std::to_chars(at, at + 20, value).ptr;
    }
    *at++ = ',';
    return at;
}

// Whether `text` holds a byte that makes a CSV field need quotes.
bool needs_csv_quotes(std::string_view text) {
    return any_block(text, [](std::uint64_t block) {
        return block_test::equal(block, ',') | block_test::equal(block, '"') |
               block_test::equal(block, '\r') | block_test::equal(block, '\n');
    });
}

// The most bytes put_csv_field() writes for `text`: two a byte, for a quote.
std::size_t csv_field_bound(std::string_view text) {
    return 2 * text.size() + 2;
}

// Writes `text` as one CSV field at `at`; returns the byte after it. Names rarely need
// quotes: one that needs none is copied whole.
char* put_csv_field(char* at, std::string_view text) {
    if (!needs_csv_quotes(text)) {
        std::memcpy(at, text.data(), text.size());
        return at + text.size();
    }
    *at++ = '"';
    for (const char c : text) {
        *at++ = c;
        if (c == '"') {
            *at++ = '"';
        }
    }
    *at++ = '"';
    return at;
}

char* put_text_field(char* at, std::string_view text) {
    at = put_csv_field(at, text);
    *at++ = ',';
    return at;
}

}  // namespace

SampleCsvWriter::SampleCsvWriter(std::ostream& out) : out_(out) {
    lines_ += sample_csv_header;
    lines_ += '\n';
}

void SampleCsvWriter::tile(std::uint32_t physical_tile, std::size_t) {
    end_line();
    physical_tile_ = physical_tile;
    position_ = tile_position(physical_tile);
    sample_index_ = 0;
}

void SampleCsvWriter::sample(const ipu_package::CheckedSample& sample) {
    end_line();
    // Every field but the metadata in one go: the numbers, the kind and the two names.
    const std::string_view kind = step_kind_name(sample.kind);
    const std::size_t most = kNumberFields * kMostNumberBytes + kind.size() + 1 +
                             csv_field_bound(sample.operation) + csv_field_bound(sample.kernel) + 2;
    append_in_place(lines_, most, [&](char* at) {
        at = put_number_field(at, physical_tile_);
        at = put_number_field(at, position_.row);
        at = put_number_field(at, position_.column);
        at = put_number_field(at, sample_index_++);
        at = put_text_field(at, kind);
        at = put_text_field(at, sample.operation);
        at = put_text_field(at, sample.kernel);
        at = put_number_field(at, sample.local_index);
        at = put_number_field(at, sample.phase);
        at = put_number_field(at, sample.epoch);
        at = put_number_field(at, sample.start_cycle);
        at = put_number_field(at, sample.end_cycle);
        return put_number_field(at, sample_cycles(sample.start_cycle, sample.end_cycle));
    });
    line_open_ = true;
}

void SampleCsvWriter::metadata_entry(std::string_view name, std::string_view value) {
    metadata_.emplace_back(name, value);
}

void SampleCsvWriter::finish() {
    end_line();
    flush();
}

void SampleCsvWriter::end_line() {
    if (!line_open_) {
        return;
    }
    // The JSON of metadata holds quotes and commas: a quoted field, its quotes doubled.
    if (metadata_.empty()) {
        lines_ += "{}";
    } else {
        lines_ += '"';
        append_metadata_json(lines_, metadata_, "\"\"");
        lines_ += '"';
    }
    lines_ += '\n';
    metadata_.clear();
    line_open_ = false;
    if (lines_.size() >= kFlushBytes) {
        flush();
    }
}

void SampleCsvWriter::flush() {
    out_.write(lines_.data(), static_cast<std::streamsize>(lines_.size()));
    lines_.clear();
}

}  // namespace ipu_profile
