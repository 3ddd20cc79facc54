/*
 * Reads and cross-checks the environment settings of a host run. Tiles, byte count, address and
 * the five switches are read in turn, and the first parse error is returned. The switches then
 * choose the data source and the path. conflict_of rejects combinations the run cannot carry out,
 * naming the variable it blames.
 */
#include "host_settings.hpp"

#include "ipu_exchange/c600_sram.hpp"
#include "ipu_exchange/topology.hpp"
#include "ipu_runner/byte_ranges.hpp"
#include "ipu_runner_contract/names.hpp"
#include "ipu_try/try.hpp"
#include "transfer_shapes.hpp"

namespace ipu_host_runner {

namespace contract = ipu_runner_contract;
namespace {

using ipu_exchange::c600_tile_sram_bytes;
using ipu_settings::setting_conflict;
using ipu_settings::SettingError;

// Each relayed tile needs a partner outside the list of tiles.
constexpr std::size_t max_relayed_tiles = ipu_exchange::c600_tile_count / 2;

// Raw on/off values of the five switches, before they are folded into source, path and
// tiles_send_to_host.
struct Switches {
    bool d2h_only;
    bool remote_d2h;
    bool exchange;
    bool initialized_exchange;
    bool compute_relay;
};

ipu_settings::Setting<Switches> read_switches() {
    Switches switches{};
    // Each entry ties a variable name to the field it fills, so one loop reads all five and stops
    // at the first unreadable one.
    const std::pair<const char*, bool*> table[] = {
        {contract::host_test_d2h_only, &switches.d2h_only},
        {contract::host_test_remote_d2h, &switches.remote_d2h},
        {contract::host_test_exchange, &switches.exchange},
        {contract::host_test_initialized_exchange, &switches.initialized_exchange},
        {contract::host_test_compute_relay, &switches.compute_relay},
    };
    for (const auto& [variable, on] : table) {
        const auto value = ipu_settings::switch_setting(variable);
        IPU_TRY(value);
        *on = *value;
    }
    return switches;
}

ipu_settings::Setting<std::vector<std::uint16_t>> read_tiles() {
    const auto tile = ipu_settings::tile_setting(contract::host_test_tile);
    IPU_TRY(tile);
    auto tiles = ipu_settings::tile_list_setting(contract::host_test_tiles);
    IPU_TRY(tiles);
    // Giving both is refused rather than letting one win; giving neither yields the single default
    // tile.
    if (*tile && *tiles) {
        return std::unexpected(setting_conflict(contract::host_test_tile,
                                                "set together with IPU_HOST_TEST_TILES; set one"));
    }
    if (*tiles) {
        return std::move(**tiles);
    }
    return std::vector<std::uint16_t>{tile->value_or(default_tile)};
}

// The first way read settings cannot be run together, or nothing when they can.
// `address_set` says whether the address was given rather than left to its default.
std::optional<SettingError> conflict_of(const HostSettings& settings, const Switches& switches,
                                        bool address_set) {
    if (settings.bytes == 0) {
        return setting_conflict(contract::host_test_bytes, "must be at least 1");
    }
    // Widened to 64 bits so that address plus bytes cannot wrap. For example, an address 16 bytes
    // below the end of SRAM with 32 bytes is refused.
    if (std::uint64_t{settings.address} + settings.bytes > c600_tile_sram_bytes) {
        const std::string problem = "the range of " + std::to_string(settings.bytes) +
                                    " bytes at " + std::to_string(settings.address) +
                                    " runs past the end of the tile's " +
                                    std::to_string(c600_tile_sram_bytes) + " bytes of SRAM";
        // The address is blamed only when it was given explicitly; with the default address, the
        // byte count is what ran over.
        return setting_conflict(
            address_set ? contract::host_test_address : contract::host_test_bytes, problem);
    }
    const bool relayed = settings.path != HostPath::direct;
    // A relayed path doubles the holders, because each relay tile holds a copy as well. For
    // example, 4 relayed tiles of 1538 bytes each count as 8 × 1538 = 12304 bytes.
    const std::uint64_t holders = settings.tiles.size() * (relayed ? 2u : 1u);
    // Uses the same transfer_ranges as the scenario, so the limit counts the extra shapes too, not
    // just the requested bytes.
    const std::uint64_t per_tile =
        ipu_runner::total_bytes(transfer_ranges(settings.address, settings.bytes));
    if (holders * per_tile > max_total_bytes) {
        return setting_conflict(contract::host_test_bytes,
                                std::to_string(holders) + " tiles of " + std::to_string(per_tile) +
                                    " bytes (data and extra shapes) exceed the " +
                                    std::to_string(max_total_bytes >> 20) + " MiB a run may move");
    }
    // relay_partners can find a distinct partner outside the list for every tile only while the
    // list holds at most half the tiles.
    if (relayed && settings.tiles.size() > max_relayed_tiles) {
        return setting_conflict(contract::host_test_tiles,
                                "more than " + std::to_string(max_relayed_tiles) +
                                    " tiles cannot each have a relay partner outside the list");
    }
    if (switches.initialized_exchange && !relayed) {
        return setting_conflict(
            contract::host_test_initialized_exchange,
            "needs IPU_HOST_TEST_EXCHANGE or IPU_HOST_TEST_COMPUTE_RELAY set to 1");
    }
    return std::nullopt;
}

}  // namespace

ipu_settings::Setting<HostSettings> read_host_settings() {
    auto tiles = read_tiles();
    IPU_TRY(tiles);
    // Parsing caps bytes at the SRAM size and the address at its last byte; whether their sum fits
    // is checked later in conflict_of.
    const auto bytes =
        ipu_settings::decimal_setting(contract::host_test_bytes, c600_tile_sram_bytes);
    IPU_TRY(bytes);
    const auto address =
        ipu_settings::number_setting(contract::host_test_address, c600_tile_sram_bytes - 1);
    IPU_TRY(address);
    const auto switches = read_switches();
    IPU_TRY(switches);

    HostSettings settings{
        .tiles = std::move(*tiles),
        .bytes = static_cast<std::uint32_t>(bytes->value_or(default_bytes)),
        .address = static_cast<std::uint32_t>(address->value_or(default_address)),
        .source = switches->d2h_only || switches->remote_d2h || switches->initialized_exchange
                      ? HostSource::device_init
                      : HostSource::host_write,
        .path = switches->compute_relay ? HostPath::compute_relay
                : switches->exchange    ? HostPath::relay
                                        : HostPath::direct,
        .tiles_send_to_host = switches->remote_d2h,
    };
    // address->has_value() tells conflict_of whether the address came from the environment or from
    // its default.
    if (auto conflict = conflict_of(settings, *switches, address->has_value())) {
        return std::unexpected(std::move(*conflict));
    }
    return settings;
}

}  // namespace ipu_host_runner
