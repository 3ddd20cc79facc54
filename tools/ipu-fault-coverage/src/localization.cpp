#include "ipu_fault_coverage/localization.hpp"

#include <string>

namespace ipu_fault_coverage {
namespace {

// Whether `line` holds `label` followed by `number` and then no further digit.
bool names_number(std::string_view line, std::string_view label, std::uint32_t number) {
    const std::string needle = std::string(label) + std::to_string(number);
    for (std::size_t at = line.find(needle); at != std::string_view::npos;
         at = line.find(needle, at + 1)) {
        const std::size_t end = at + needle.size();
        if (end == line.size() || line[end] < '0' || line[end] > '9') {
            return true;
        }
    }
    return false;
}

}  // namespace

FaultPlace place_of(const ipu_sim::FaultSpec& fault) {
    FaultPlace place{.tile = fault.tile, .address_bit = std::nullopt};
    if (fault.site == ipu_sim::FaultSite::SramDecode) {
        place.address_bit = fault.bit;
    }
    return place;
}

bool names_place(std::string_view line, const FaultPlace& place) {
    if (place.tile && !names_number(line, "physical ", *place.tile)) {
        return false;
    }
    return !place.address_bit || names_number(line, "address bit ", *place.address_bit);
}

}  // namespace ipu_fault_coverage
