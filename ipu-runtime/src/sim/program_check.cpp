/*
 * Validates a program before it runs, superstep by superstep, and returns the first error found.
 * Within a superstep it checks each codelet's tile and its input and output ranges, then each host
 * send's tile, SRAM range, buffer index and buffer bounds, and last whether that superstep's sends
 * write overlapping parts of host buffers.
 */
#include "program_check.hpp"

#include "ipu_exchange/disjoint_ranges.hpp"
#include "request_checks.hpp"

namespace ipu_sim {
namespace {

std::expected<void, CardError> check_codelet(const Codelet& codelet) {
    if (auto ok = check_tile(codelet.tile); !ok) {
        return ok;
    }
    // Inputs and outputs go through the same range check, inputs first.
    for (const auto* ranges : {&codelet.inputs, &codelet.outputs}) {
        for (const ByteRange& range : *ranges) {
            if (auto ok = check_sram_range(range.address, range.length); !ok) {
                return ok;
            }
        }
    }
    return {};
}

std::expected<void, CardError> check_host_send(
    const HostSend& send, std::span<const std::vector<std::uint8_t>> host_buffers) {
    if (auto ok = check_tile(send.tile); !ok) {
        return ok;
    }
    if (auto ok = check_sram_range(send.address, send.length); !ok) {
        return ok;
    }
    if (send.buffer.index >= host_buffers.size()) {
        return std::unexpected(CardError::HostBuffer{send.buffer.index});
    }
    // A zero-length send is rejected, and the end is summed in 64 bits, so offset 12 and length 8
    // into a 16-byte buffer gives 20 and a Length error.
    if (send.length == 0 ||
        std::uint64_t{send.buffer_offset} + send.length > host_buffers[send.buffer.index].size()) {
        return std::unexpected(CardError::Length{send.length});
    }
    return {};
}

std::expected<void, CardError> check_host_overlaps(std::span<const HostSend> sends) {
    std::vector<ipu_exchange::MemoryRange> ranges;
    for (const HostSend& send : sends) {
        // Each range is the buffer index with the send's start and end offsets in that buffer.
        ranges.push_back({send.buffer.index, send.buffer_offset,
                          std::uint64_t{send.buffer_offset} + send.length});
    }
    if (!ipu_exchange::check_disjoint(std::move(ranges), "host buffer writes")) {
        return std::unexpected(CardError::HostBufferOverlap{});
    }
    return {};
}

}  // namespace

std::expected<void, CardError> check_program(
    const Program& program, std::span<const std::vector<std::uint8_t>> host_buffers) {
    for (const Superstep& step : program.supersteps) {
        for (const Codelet& codelet : step.compute) {
            if (auto ok = check_codelet(codelet); !ok) {
                return ok;
            }
        }
        for (const HostSend& send : step.host_sends) {
            if (auto ok = check_host_send(send, host_buffers); !ok) {
                return ok;
            }
        }
        // Overlap is checked per superstep, after every send in it has passed its bounds checks.
        if (auto ok = check_host_overlaps(step.host_sends); !ok) {
            return ok;
        }
    }
    return {};
}

}  // namespace ipu_sim
