/*
 * The simulated card's codelet window. It checks each access against the codelet's declared ranges
 * and hands in-range writes to the ResultFault wrapper, which decides what lands in memory.
 * run_codelet runs the body to its end and then returns the first out-of-range access as a
 * CardError.
 */
#include "codelet_view.hpp"

#include <algorithm>

namespace ipu_sim {
namespace {

bool covers(std::span<const ByteRange> ranges, std::uint32_t address, std::size_t length) {
    return std::any_of(ranges.begin(), ranges.end(), [&](const ByteRange& range) {
        return address >= range.address &&
               std::uint64_t{address} + length <= std::uint64_t{range.address} + range.length;
    });
}

}  // namespace

CodeletView::CodeletView(std::uint16_t tile, TileMemory& memory, std::span<const ByteRange> inputs,
                         std::span<const ByteRange> outputs, ResultFault& units)
    : tile_(tile), memory_(memory), inputs_(inputs), outputs_(outputs), units_(units) {}

void CodeletView::read_bytes(std::uint32_t address, std::span<std::uint8_t> out) const {
    // Output ranges are readable as well. A refused read fills the buffer with zeros instead of
    // stopping the body.
    if (!covers(inputs_, address, out.size()) && !covers(outputs_, address, out.size())) {
        note_violation(address);
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        return;
    }
    memory_.read(address, out);
}

void CodeletView::write_elements(std::uint32_t address, std::span<const std::uint8_t> data,
                                 ElementType type) {
    if (!covers(outputs_, address, data.size())) {
        note_violation(address);
        return;
    }
    // The wrapper decides which bytes land; the base class stores them exactly as given.
    units_.write(tile_, memory_, address, data, type);
}

void CodeletView::note_violation(std::uint32_t address) const {
    if (!violation_) {
        violation_ = CardError::Address{address};
    }
}

std::expected<void, CardError> run_codelet(const Codelet& codelet, TileMemory& memory,
                                           ResultFault& units) {
    // A codelet with no body does nothing and succeeds.
    if (!codelet.body) {
        return {};
    }
    CodeletView view(codelet.tile, memory, codelet.inputs, codelet.outputs, units);
    // The body runs to completion even after a violation, and its in-range writes stay in memory.
    codelet.body(view);
    if (view.violation()) {
        return std::unexpected(*view.violation());
    }
    return {};
}

}  // namespace ipu_sim
