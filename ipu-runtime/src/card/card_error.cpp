/*
 * Renders a CardError as text naming its variant and payload, for example Tile(1500), and uses
 * that one text both for printing and for equality.
 */
#include "ipu_card/card_error.hpp"

namespace ipu_card {
namespace {

// Formats as the name followed by the payload in decimal in parentheses, e.g. Address(4096).
std::string with_payload(const char* name, std::uint64_t payload) {
    return std::string(name) + "(" + std::to_string(payload) + ")";
}

struct DebugForm {
    std::string operator()(CardError::Tile e) const { return with_payload("Tile", e.tile); }
    std::string operator()(CardError::Address e) const {
        return with_payload("Address", e.address);
    }
    std::string operator()(CardError::Length e) const { return with_payload("Length", e.length); }
    std::string operator()(CardError::HostBuffer e) const {
        return with_payload("HostBuffer", e.index);
    }
    std::string operator()(CardError::HostBufferOverlap) const { return "HostBufferOverlap"; }
    std::string operator()(CardError::HostPacket e) const {
        return with_payload("HostPacket", e.tile);
    }
};

}  // namespace

std::string CardError::debug() const {
    return std::visit(DebugForm{}, value_);
}

// The debug form names the variant and its whole payload.
bool operator==(const CardError& left, const CardError& right) {
    // Two errors are equal exactly when their debug texts match, so every variant's form must
    // print all that tells two of its errors apart.
    return left.debug() == right.debug();
}

std::ostream& operator<<(std::ostream& out, const CardError& error) {
    return out << error.debug();
}

}  // namespace ipu_card
