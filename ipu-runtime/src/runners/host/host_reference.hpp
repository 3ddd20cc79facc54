#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host_scenario.hpp"
#include "ipu_runner/pattern.hpp"
#include "ipu_runner/tile_io.hpp"

namespace ipu_host_runner {

// The pattern stream of the data under test.
inline constexpr std::uint32_t data_stream = 3;

// The two byte transforms of the compute relay: the first runs on the tile under
// test before the exchange, the second on the relay tile after it. Both are
// bijections, so any wrong input byte gives a wrong output byte.
constexpr std::uint8_t first_compute(std::uint8_t x) {
    return static_cast<std::uint8_t>(x * 5u + 1u);
}
constexpr std::uint8_t second_compute(std::uint8_t y) {
    return static_cast<std::uint8_t>(((y << 3) | (y >> 5)) ^ 0x3cu);
}

// The data of the tile under test `tile` in `range`, as it is written (H2D or
// codelet).
std::vector<std::uint8_t> source_data(std::uint16_t tile, ipu_card::ByteRange range);

// The result in `range` that index `i` of the tiles under test leads to on its
// final tile.
std::vector<std::uint8_t> final_data(const HostScenario& scenario, std::size_t i,
                                     ipu_card::ByteRange range);

// Everything every holder tile must hold in the ranges of the run at the end,
// computed from first principles: the data and its relayed and computed forms.
std::vector<ipu_runner::TileExpectation> final_expectations(const HostScenario& scenario);

// Bytes in the host buffer after the final tiles sent to it (device_sends): the
// final data of each, range by range, one tile after the other.
std::vector<std::uint8_t> expected_host_buffer(const HostScenario& scenario);

}  // namespace ipu_host_runner
