/*
 * Lets a compute-result fault alter codelet results one element at a time before they reach tile
 * memory. The site is chosen by element type, and when that site has no fault the data is written
 * untouched. Otherwise the results are copied and the bytes memory already holds are read. The
 * trigger is asked once per whole element in address order, and each fault is applied in the copy.
 * One final write lands the whole copy.
 */
#include "faulty_results.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace ipu_sim {
namespace {

// The compute results of each element type pass their own site of the card.
FaultSite result_site(ElementType type) {
    // F16, and any value the switch does not list, maps to the F16 site.
    switch (type) {
        case ElementType::U8:
            return FaultSite::ComputeU8;
        case ElementType::U32:
            return FaultSite::ComputeU32;
        case ElementType::F32:
            return FaultSite::ComputeF32;
        case ElementType::F16:
            break;
    }
    return FaultSite::ComputeF16;
}

// Byte width of one element; U32, F32 and any unlisted value count as 4 bytes.
std::size_t element_bytes(ElementType type) {
    switch (type) {
        case ElementType::U8:
            return 1;
        case ElementType::F16:
            return 2;
        case ElementType::U32:
        case ElementType::F32:
            break;
    }
    return 4;
}

// Applies a compute-result fault to one little-endian element about to be written
// over `before`; true when what lands differs from the correct result.
bool apply_result_fault(const FaultSpec& fault, FaultInjector& faults,
                        std::span<std::uint8_t> element, std::span<const std::uint8_t> before) {
    // The element's bytes go into the low bytes of a zeroed 64-bit value and come back out the
    // same way, so exactly element.size() bytes round-trip.
    std::uint64_t value = 0;
    std::memcpy(&value, element.data(), element.size());
    std::uint64_t faulty = value;
    switch (fault.kind) {
        // Drop leaves in memory what it held before. It is activated only when those bytes differ
        // from the correct result, which sits in the low bytes of `value`.
        case FaultKind::Drop:
            std::copy(before.begin(), before.end(), element.begin());
            return !std::equal(before.begin(), before.end(),
                               reinterpret_cast<const std::uint8_t*>(&value));
        case FaultKind::Truncate:
            // Truncate clears the lowest `bit` bits; with bit 3, 0x2F becomes 0x28.
            faulty = value & ~((std::uint64_t{1} << fault.bit) - 1);
            break;
        default:
            // Any other kind sticks or flips a bit through the injector.
            faulty = faults.corrupt_value(value);
            break;
    }
    std::memcpy(element.data(), &faulty, element.size());
    return faulty != value;
}

}  // namespace

void FaultyResults::write(std::uint16_t tile, TileMemory& memory, std::uint32_t address,
                          std::span<const std::uint8_t> data, ElementType type) {
    const FaultSite site = result_site(type);
    // With no fault configured for this type, the trigger is never asked.
    if (faults_.at(site) == nullptr) {
        memory.write(address, data);
        return;
    }
    std::vector<std::uint8_t> results(data.begin(), data.end());
    std::vector<std::uint8_t> held(data.size());
    // These held bytes are what a dropped element leaves in place.
    memory.read(address, held);
    const std::size_t size = element_bytes(type);
    // Only whole elements are visited: for 6 bytes of F32, the element at 0 is asked and the
    // trailing 2 bytes are written unfaulted.
    for (std::size_t at = 0; at + size <= results.size(); at += size) {
        if (!faults_.fires(site, tile)) {
            continue;
        }
        const std::span<std::uint8_t> element(results.data() + at, size);
        const std::span<const std::uint8_t> before(held.data() + at, size);
        if (!apply_result_fault(*faults_.at(site), faults_, element, before)) {
            continue;
        }
        // The reported address is the element's own, the write address plus its offset.
        faults_.changed("a " + std::to_string(size * 8) + "-bit result of tile " +
                        std::to_string(tile) + " at address " + std::to_string(address + at) +
                        " was written wrong");
    }
    // Faulted or not, every element lands in this one write.
    memory.write(address, results);
}

}  // namespace ipu_sim
