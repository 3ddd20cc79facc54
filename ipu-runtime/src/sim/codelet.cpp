/*
 * Gives a codelet its access to its tile's memory. Each read and write is checked against the
 * codelet's declared input and output ranges. An access outside them is refused and only the first
 * such address is kept. Writes at a site that has a configured fault are copied, passed element by
 * element through the fault injector, and then stored as one write.
 */
#include "ipu_sim/codelet.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "fault_injector.hpp"
#include "ipu_sim/tile_memory.hpp"

namespace ipu_sim {
namespace {

// The sum is taken in 64 bits so that address plus length cannot wrap. With a range {100, 8}, an
// access at 104 of length 4 is covered, and one at 106 of length 4 is not, since 110 > 108.
bool covers(std::span<const ByteRange> ranges, std::uint32_t address, std::size_t length) {
    return std::any_of(ranges.begin(), ranges.end(), [&](const ByteRange& range) {
        return address >= range.address &&
               std::uint64_t{address} + length <= std::uint64_t{range.address} + range.length;
    });
}

// Applies a compute-result fault to one little-endian element about to be written
// over `before`; true when what lands differs from the correct result.
bool apply_result_fault(const FaultSpec& fault, FaultInjector& faults,
                        std::span<std::uint8_t> element, std::span<const std::uint8_t> before) {
    // Copies the element into the low bytes of a zeroed 64-bit word, so a 1-, 2- or 4-byte element
    // keeps its upper bytes at zero.
    std::uint64_t value = 0;
    std::memcpy(&value, element.data(), element.size());
    std::uint64_t faulty = value;
    switch (fault.kind) {
        case FaultKind::Drop:
            // A drop leaves the old memory bytes in place. It counts as a change only when those
            // bytes differ from the computed result.
            std::copy(before.begin(), before.end(), element.begin());
            return !std::equal(before.begin(), before.end(),
                               reinterpret_cast<const std::uint8_t*>(&value));
        case FaultKind::Truncate:
            // Clears the low fault.bit bits. For example, bit 4 turns 0x3F into 0x30.
            faulty = value & ~((std::uint64_t{1} << fault.bit) - 1);
            break;
        default:
            faulty = faults.corrupt_value(value);
            break;
    }
    // Only the element's own width is written back from the 64-bit word.
    std::memcpy(element.data(), &faulty, element.size());
    return faulty != value;
}

}  // namespace

TileView::TileView(std::uint16_t tile, TileMemory& memory, std::span<const ByteRange> inputs,
                   std::span<const ByteRange> outputs, FaultInjector& faults)
    : tile_(tile), memory_(memory), inputs_(inputs), outputs_(outputs), faults_(faults) {}

void TileView::read_bytes(std::uint32_t address, std::span<std::uint8_t> out) const {
    // Output ranges are readable too, so a codelet can read back what it wrote. A refused read
    // yields zeros so the body can go on, and the violation surfaces once the body ends.
    if (!covers(inputs_, address, out.size()) && !covers(outputs_, address, out.size())) {
        note_violation(address);
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        return;
    }
    memory_.read(address, out);
}

void TileView::write_results(std::uint32_t address, std::span<const std::uint8_t> data,
                             std::size_t element_bytes, FaultSite site) {
    if (!covers(outputs_, address, data.size())) {
        note_violation(address);
        return;
    }
    // Without a fault configured at this site, the results are stored as given.
    if (faults_.at(site) == nullptr) {
        memory_.write(address, data);
        return;
    }
    std::vector<std::uint8_t> results(data.begin(), data.end());
    // held is the memory as it was before the write; a drop fault needs it to put the old bytes
    // back.
    std::vector<std::uint8_t> held(data.size());
    memory_.read(address, held);
    // Faults reach whole elements only. With 10 bytes and 4-byte elements, elements at 0 and 4 are
    // considered, and bytes 8 and 9 are stored exactly as computed.
    for (std::size_t at = 0; at + element_bytes <= results.size(); at += element_bytes) {
        // The injector is asked once per element, so each element is a separate chance to fire.
        if (!faults_.fires(site, tile_)) {
            continue;
        }
        const std::span<std::uint8_t> element(results.data() + at, element_bytes);
        const std::span<const std::uint8_t> before(held.data() + at, element_bytes);
        if (!apply_result_fault(*faults_.at(site), faults_, element, before)) {
            continue;
        }
        // A report is made only when the landed bytes differ from the correct result.
        faults_.changed("a " + std::to_string(element_bytes * 8) + "-bit result of tile " +
                        std::to_string(tile_) + " at address " + std::to_string(address + at) +
                        " was written wrong");
    }
    memory_.write(address, results);
}

void TileView::note_violation(std::uint32_t address) const {
    // Later violations are ignored, so the error names the first bad address. The field is mutable
    // so the const read path can record it.
    if (!violation_) {
        violation_ = ipu_exchange::ExchangeError::Address{address};
    }
}

}  // namespace ipu_sim
