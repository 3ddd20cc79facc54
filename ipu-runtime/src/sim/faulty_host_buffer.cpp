/*
 * Applies the host-buffer fault to one tile send as it reaches a host buffer, and reports
 * activation through the injector only when the buffer would differ from a sound delivery. The
 * return value says whether the fault has already handled the buffer. It is true for drop and
 * wrap, which skip or perform the write themselves. It is false when the trigger does not fire and
 * for corruption, which only alters `bytes` in place and leaves the write to the caller.
 */
#include "faulty_host_buffer.hpp"

#include <algorithm>

#include "address_wrap.hpp"

namespace ipu_sim {

bool FaultyHostBuffer::deliver(const HostSend& send, std::span<std::uint8_t> bytes) {
    if (!faults_.fires(FaultSite::HostBuffer, send.tile)) {
        return false;
    }
    const FaultSpec& fault = *faults_.at(FaultSite::HostBuffer);
    std::vector<std::uint8_t>& buffer = buffers_[send.buffer.index];
    // True when the buffer already holds `part` at `offset`; offset plus part's length must stay
    // within the buffer, since std::equal reads that far.
    const auto holds = [&](std::uint32_t offset, std::span<const std::uint8_t> part) {
        return std::equal(part.begin(), part.end(), buffer.begin() + offset);
    };
    const std::string what = "send from " + tile_address_text(send.tile, send.address) +
                             " to host buffer " + std::to_string(send.buffer.index) + " offset " +
                             std::to_string(send.buffer_offset);
    switch (fault.kind) {
        case FaultKind::Drop:
            // A lost send counts as activated only when it would have changed the buffer; if the
            // buffer already held these exact bytes, losing them leaves it as a sound send would.
            if (!holds(send.buffer_offset, bytes)) {
                faults_.changed(what + " was lost");
            }
            return true;
        case FaultKind::Wrap:
            // The lambda copies each part to the offset write_wrapped picks for it; only a true
            // result is reported.
            if (write_wrapped(send.buffer_offset, bytes, fault.bit, holds,
                              [&](std::uint32_t offset, std::span<const std::uint8_t> part) {
                                  std::copy(part.begin(), part.end(), buffer.begin() + offset);
                              })) {
                faults_.changed(what + " landed at a wrapped offset");
            }
            return true;
        // Any other kind corrupts the words of `bytes` in place; returning false lets the normal
        // delivery write the corrupted bytes.
        default:
            if (faults_.corrupt_words(bytes)) {
                faults_.changed(what + " arrived corrupted");
            }
            return false;
    }
}

}  // namespace ipu_sim
