/*
 * Decides whether a runner's output line names where a fault lies. place_of takes the tile,
 * address bit, address and route value from a FaultSpec. names_place requires each of those that
 * is present to appear in the line as a whole number. names_data_bit looks for a single data bit's
 * mask.
 */
#include "ipu_fault_coverage/localization.hpp"

#include <string>

#include "ipu_text/hex_text.hpp"

namespace ipu_fault_coverage {
namespace {

bool is_digit_of(char c, bool hexadecimal) {
    // Only lower-case hex letters count as digits.
    return (c >= '0' && c <= '9') || (hexadecimal && c >= 'a' && c <= 'f');
}

// Whether `line` holds `needle` followed by no further digit.
bool names_whole(std::string_view line, const std::string& needle, bool hexadecimal) {
    // In "physical 123", the needle "physical 12" is followed by a digit and so does not match.
    // The search moves on to later occurrences before giving up.
    for (std::size_t at = line.find(needle); at != std::string_view::npos;
         at = line.find(needle, at + 1)) {
        const std::size_t end = at + needle.size();
        if (end == line.size() || !is_digit_of(line[end], hexadecimal)) {
            return true;
        }
    }
    return false;
}

// Whether `line` holds `label` followed by `number` and then no further digit.
bool names_number(std::string_view line, std::string_view label, std::uint32_t number) {
    // Tile, address bit and route value are matched in decimal. Only the address is matched in
    // hex, in names_place.
    return names_whole(line, std::string(label) + std::to_string(number), false);
}

std::string_view field_label(ipu_sim::RouteField field) {
    switch (field) {
        case ipu_sim::RouteField::Row:
            return "row ";
        case ipu_sim::RouteField::Column:
            return "column ";
        case ipu_sim::RouteField::Lane:
            break;
    }
    // Lane, and any value outside the enumerators, get the "lane " label.
    return "lane ";
}

}  // namespace

FaultPlace place_of(const ipu_sim::FaultSpec& fault) {
    FaultPlace place{.tile = fault.tile, .address_bit = std::nullopt, .address = fault.address};
    if (fault.site == ipu_sim::FaultSite::SramDecode) {
        // Only an SramDecode fault ties its bit to an address bit. For other sites the bit is not
        // part of the place.
        place.address_bit = fault.bit;
    }
    if (fault.value) {
        place.route_value = RouteValue{fault.field, *fault.value};
    }
    return place;
}

bool names_place(std::string_view line, const FaultPlace& place) {
    // A place with nothing set is named by any line, because every term is then true.
    return (!place.tile || names_number(line, "physical ", *place.tile)) &&
           (!place.address_bit || names_number(line, "address bit ", *place.address_bit)) &&
           (!place.address ||
            names_whole(line, "address " + ipu_text::hex_text(*place.address), true)) &&
           (!place.route_value ||
            names_number(line, field_label(place.route_value->field), place.route_value->value));
}

bool names_data_bit(std::string_view line, std::uint32_t bit) {
    // The needle is the one-bit mask 1 << bit, written as two hex digits inside "(bits ...)".
    return line.find("(bits " + ipu_text::hex_text(std::uint8_t{1} << bit, 2) + ")") !=
           std::string_view::npos;
}

}  // namespace ipu_fault_coverage
