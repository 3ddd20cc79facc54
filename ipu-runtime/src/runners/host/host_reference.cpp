/*
 * Computes on the host the bytes a run should leave behind, using the same pattern stream the
 * tiles are given. source_data gives the starting data of each range. final_data applies both
 * compute transforms on the compute-relay path. final_expectations pairs each tile under test with
 * its relay tile, range by range. expected_host_buffer lays the final data end to end, tile after
 * tile and range after range.
 */
#include "host_reference.hpp"

#include <algorithm>

namespace ipu_host_runner {
namespace {

// Rewrites each byte in place through a plain function pointer; the capture-free lambdas below
// convert to it.
void transform_bytes(std::vector<std::uint8_t>& bytes, std::uint8_t (*transform)(std::uint8_t)) {
    std::transform(bytes.begin(), bytes.end(), bytes.begin(), transform);
}

}  // namespace

std::vector<std::uint8_t> source_data(std::uint16_t tile, ipu_card::ByteRange range) {
    return ipu_runner::pattern_bytes({data_stream, tile}, range.address, range.length);
}

std::vector<std::uint8_t> final_data(const HostScenario& scenario, std::size_t i,
                                     ipu_card::ByteRange range) {
    std::vector<std::uint8_t> bytes = source_data(scenario.settings.tiles[i], range);
    if (scenario.settings.path == HostPath::compute_relay) {
        transform_bytes(bytes, [](std::uint8_t x) { return second_compute(first_compute(x)); });
    }
    return bytes;
}

std::vector<ipu_runner::TileExpectation> final_expectations(const HostScenario& scenario) {
    const HostSettings& s = scenario.settings;
    std::vector<ipu_runner::TileExpectation> expectations;
    for (std::size_t i = 0; i < s.tiles.size(); ++i) {
        for (const ipu_card::ByteRange& range : scenario.ranges) {
            // The tile under test keeps its data after the exchange. On the compute path that data
            // is in its first-compute form, because the second compute runs only on the relay
            // tile.
            std::vector<std::uint8_t> kept = source_data(s.tiles[i], range);
            if (s.path == HostPath::compute_relay) {
                transform_bytes(kept, [](std::uint8_t x) { return first_compute(x); });
            }
            expectations.push_back(
                {"D2H of the tile under test", s.tiles[i], range.address, std::move(kept)});
            if (!scenario.relay_tiles.empty()) {
                expectations.push_back({"D2H of the relay tile", scenario.relay_tiles[i],
                                        range.address, final_data(scenario, i, range)});
            }
        }
    }
    return expectations;
}

std::vector<std::uint8_t> expected_host_buffer(const HostScenario& scenario) {
    std::vector<std::uint8_t> buffer;
    for (std::size_t i = 0; i < scenario.settings.tiles.size(); ++i) {
        for (const ipu_card::ByteRange& range : scenario.ranges) {
            const std::vector<std::uint8_t> bytes = final_data(scenario, i, range);
            buffer.insert(buffer.end(), bytes.begin(), bytes.end());
        }
    }
    return buffer;
}

}  // namespace ipu_host_runner
