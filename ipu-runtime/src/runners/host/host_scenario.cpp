/*
 * Derives a run's plan from its settings: relay partners when the path leaves the tile, the ranges
 * every tile carries, and whether tiles send to the host. final_tiles and bytes_per_tile then read
 * that plan back.
 */
#include "host_scenario.hpp"

#include "ipu_exchange/topology.hpp"
#include "ipu_runner/byte_ranges.hpp"
#include "transfer_shapes.hpp"

namespace ipu_host_runner {

using ipu_exchange::c600_tile_count;

std::span<const std::uint16_t> HostScenario::final_tiles() const {
    return relay_tiles.empty() ? std::span<const std::uint16_t>(settings.tiles)
                               : std::span<const std::uint16_t>(relay_tiles);
}

std::uint32_t HostScenario::bytes_per_tile() const {
    return static_cast<std::uint32_t>(ipu_runner::total_bytes(ranges));
}

HostScenario build_host_scenario(HostSettings settings) {
    HostScenario scenario{
        .settings = std::move(settings),
        .relay_tiles = {},
        .ranges = {},
        .device_sends = false,
    };
    const HostSettings& s = scenario.settings;
    if (s.path != HostPath::direct) {
        scenario.relay_tiles = relay_partners(s.tiles);
    }
    scenario.ranges = transfer_ranges(s.address, s.bytes);
    // Only a single tile with initialized data and no host-send request leaves device_sends false.
    scenario.device_sends =
        s.tiles_send_to_host || s.tiles.size() > 1 || s.source == HostSource::host_write;
    return scenario;
}

std::vector<std::uint16_t> relay_partners(std::span<const std::uint16_t> tiles) {
    // Every tile under test is marked first, so no partner is one of them, and each chosen partner
    // marks itself, which keeps partners distinct. For example, with tiles {0, 736}, tile 0 finds
    // 736 taken and takes 737; tile 736 finds 0 taken and takes 1.
    std::vector<bool> taken(c600_tile_count, false);
    for (const std::uint16_t tile : tiles) {
        taken[tile] = true;
    }
    std::vector<std::uint16_t> partners;
    for (const std::uint16_t tile : tiles) {
        for (unsigned step = 0; step < c600_tile_count; ++step) {
            const auto candidate =
                static_cast<std::uint16_t>((tile + c600_tile_count / 2 + step) % c600_tile_count);
            if (!taken[candidate]) {
                taken[candidate] = true;
                partners.push_back(candidate);
                break;
            }
        }
    }
    return partners;
}

}  // namespace ipu_host_runner
