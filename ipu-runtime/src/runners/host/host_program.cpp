/*
 * Assembles the device program for a host scenario from its settings: where the data starts, which
 * path it takes, and whether it ends in a host buffer. The supersteps are built in order. The
 * first initializes and/or transforms each tile's ranges and, unless the path is direct, relays
 * them to the paired relay tiles. On the compute_relay path a second superstep transforms them
 * again on the relay tiles. Host sends then go into the last superstep, or into a new one when
 * that superstep already exchanges tile to tile.
 */
#include "host_program.hpp"

#include <algorithm>

#include "host_reference.hpp"
#include "ipu_runner/pattern_codelet.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_try/try.hpp"

namespace ipu_host_runner {
namespace {

using ipu_runner::physical_tile;

// The transform is applied byte by byte over one range in place, so input and output are the same
// range, and work counts bytes.
ipu_card::Codelet transform_codelet(ipu_card::ByteRange range, std::uint16_t tile,
                                    std::string kernel, std::uint8_t (*transform)(std::uint8_t)) {
    return {
        .kernel = std::move(kernel),
        .tile = physical_tile(tile),
        .inputs = {range},
        .outputs = {range},
        .cost_class = ipu_card::CostClass::IntAdd,
        .work = range.length,
        .body =
            [range, transform](ipu_card::TileView& view) {
                std::vector<std::uint8_t> bytes =
                    view.read<std::uint8_t>(range.address, range.length);
                std::transform(bytes.begin(), bytes.end(), bytes.begin(), transform);
                view.write(range.address, std::span<const std::uint8_t>(bytes));
            },
    };
}

// Tile s.tiles[i] sends each range to the same address on relay_tiles[i], so relay_tiles needs an
// entry for each index of s.tiles.
std::vector<ipu_exchange::ExchangeTransfer> relay_transfers(const HostScenario& scenario) {
    const HostSettings& s = scenario.settings;
    std::vector<ipu_exchange::ExchangeTransfer> transfers;
    for (std::size_t i = 0; i < s.tiles.size(); ++i) {
        for (const ipu_card::ByteRange& range : scenario.ranges) {
            transfers.push_back({
                .sender = physical_tile(s.tiles[i]),
                .source_address = range.address,
                .length = range.length,
                .receivers = {{physical_tile(scenario.relay_tiles[i]), range.address}},
            });
        }
    }
    return transfers;
}

std::vector<ipu_card::HostSend> host_sends(const HostScenario& scenario,
                                           ipu_card::HostBufferId buffer) {
    std::vector<ipu_card::HostSend> sends;
    // The offset runs on across tiles and ranges: two final tiles with ranges of 64 and 32 bytes
    // land at buffer offsets 0, 64, 96 and 160.
    std::uint32_t offset = 0;
    for (const std::uint16_t tile : scenario.final_tiles()) {
        for (const ipu_card::ByteRange& range : scenario.ranges) {
            sends.push_back({
                .tile = physical_tile(tile),
                .address = range.address,
                .length = range.length,
                .buffer = buffer,
                .buffer_offset = offset,
            });
            offset += range.length;
        }
    }
    return sends;
}

}  // namespace

std::expected<ipu_card::Program, ipu_exchange::ExchangeError> build_host_program(
    const HostScenario& scenario, std::optional<ipu_card::HostBufferId> host_buffer) {
    const HostSettings& s = scenario.settings;
    std::vector<ipu_card::Superstep> steps;

    ipu_card::Superstep first{
        .operation = "relay", .compute = {}, .exchange = {}, .host_sends = {}};
    for (const std::uint16_t tile : s.tiles) {
        for (const ipu_card::ByteRange& range : scenario.ranges) {
            // For each range, the pattern codelet is pushed ahead of any transform codelet on the
            // same range.
            if (s.source == HostSource::device_init) {
                first.compute.push_back(
                    ipu_runner::pattern_codelet(tile, {data_stream, tile}, range));
            }
            if (s.path == HostPath::compute_relay) {
                first.compute.push_back(
                    transform_codelet(range, tile, "scale_add_u8", first_compute));
            }
        }
    }
    // Every path other than direct relays; on the direct path this superstep only initializes.
    if (s.path != HostPath::direct) {
        auto relay = ipu_exchange::ExchangeSchedule::compile(relay_transfers(scenario));
        IPU_TRY(relay);
        first.exchange = std::move(*relay);
    } else {
        first.operation = "initialize";
    }
    // A superstep with neither compute nor exchange is dropped, as on the direct path when the
    // data does not start on the device.
    if (!first.compute.empty() || !first.exchange.empty()) {
        steps.push_back(std::move(first));
    }

    if (s.path == HostPath::compute_relay) {
        ipu_card::Superstep second{
            .operation = "compute after relay", .compute = {}, .exchange = {}, .host_sends = {}};
        // The second transform runs on the relay tiles, which hold the ranges after the first
        // superstep's exchange.
        for (const std::uint16_t tile : scenario.relay_tiles) {
            for (const ipu_card::ByteRange& range : scenario.ranges) {
                second.compute.push_back(
                    transform_codelet(range, tile, "rotate_xor_u8", second_compute));
            }
        }
        steps.push_back(std::move(second));
    }

    if (host_buffer) {
        // Sends go in the last superstep's exchange phase, after its compute; a
        // superstep that already exchanges tile to tile gets a new one, so that
        // the sends read the relayed data.
        if (steps.empty() || !steps.back().exchange.empty()) {
            // The compute_relay path ends with a superstep that has no exchange, so its sends join
            // it; a path that only relays ends with the relay exchange and so gets a new
            // superstep.
            steps.push_back(
                {.operation = "send to host", .compute = {}, .exchange = {}, .host_sends = {}});
        }
        // No earlier superstep sets host_sends, so this assignment replaces nothing.
        steps.back().host_sends = host_sends(scenario, *host_buffer);
    }
    return ipu_card::Program{std::move(steps)};
}

}  // namespace ipu_host_runner
