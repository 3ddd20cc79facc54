/*
 * Moves one exchange phase's data in three steps. Host sends read their tiles first, then the tile
 * transfers run through the device's exchange wrapper, and finally the host sends land in their
 * buffers, in order.
 */
#include "exchange_phase.hpp"

#include <algorithm>
#include <vector>

#include "exchange_fault.hpp"
#include "tile_exchange.hpp"

namespace ipu_sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What each host send of `step` reads, when the phase starts.
std::vector<Bytes> read_host_sends(DeviceState& state, const Superstep& step,
                                   ExchangeFault& wrapper) {
    std::vector<Bytes> read;
    read.reserve(step.host_sends.size());
    for (std::size_t i = 0; i < step.host_sends.size(); ++i) {
        const HostSend& send = step.host_sends[i];
        read.emplace_back(send.length);
        state.tiles[send.tile].read(send.address, read.back());
        // The wrapper sees the bytes after the tile read, so a fault can change what reaches the
        // host.
        wrapper.read_for_host(i, send, read.back());
    }
    return read;
}

void deliver_to_host(DeviceState& state, const HostSend& send, std::span<std::uint8_t> bytes,
                     ExchangeFault& wrapper) {
    // If the wrapper delivered the bytes itself it returns true, and the buffer is not written
    // here; otherwise the bytes are copied in at buffer_offset.
    if (wrapper.deliver(send, bytes)) {
        return;
    }
    std::copy(bytes.begin(), bytes.end(),
              state.host_buffers[send.buffer.index].begin() + send.buffer_offset);
}

}  // namespace

void move_exchange_data(DeviceState& state, const Superstep& step) {
    ExchangeFault& wrapper = *state.fault_wrappers.exchange;
    // Host sends are read before the transfers run, so a transfer landing at a sending tile's
    // address in this phase does not reach the host buffer.
    std::vector<Bytes> to_host = read_host_sends(state, step, wrapper);
    TileExchange exchange(state.tiles, step.exchange.transfers(), wrapper);
    wrapper.run(exchange);
    for (std::size_t i = 0; i < step.host_sends.size(); ++i) {
        deliver_to_host(state, step.host_sends[i], to_host[i], wrapper);
    }
}

}  // namespace ipu_sim
