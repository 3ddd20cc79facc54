/*
 * Device holds its DeviceState behind a unique_ptr, so the state is built once in place and its
 * members, which refer to one another, stay put when a Device moves. Host reads and writes are
 * checked for tile and SRAM range and then go to the host link. Runs go to run_program. Cycle
 * totals, step records and the cycle counter come from the ledger, host time comes from the link,
 * and the clock rate goes through the profile fault wrapper.
 */
#include "ipu_sim/device.hpp"

#include <string>

#include "device_state.hpp"
#include "ipu_exchange/topology.hpp"
#include "ipu_text/hex_text.hpp"
#include "program_runner.hpp"
#include "request_checks.hpp"

namespace ipu_sim {

namespace {

// Builds one TileMemory per faulty SRAM in tile order, so each tile's index in the vector equals
// its tile number and each TileMemory reads and writes through its own tile's FaultySram.
std::vector<TileMemory> make_tiles(const std::vector<std::unique_ptr<FaultySram>>& srams,
                                   BlockArena& cells, std::uint64_t power_on_seed) {
    std::vector<TileMemory> tiles;
    tiles.reserve(srams.size());
    for (std::uint16_t tile = 0; tile < srams.size(); ++tile) {
        tiles.emplace_back(cells, power_on_seed, tile, srams[tile].get());
    }
    return tiles;
}

// The checks of a host transfer, in the order host_write documents.
std::expected<void, CardError> check_host_range(std::uint16_t tile, std::uint32_t address,
                                                std::size_t length) {
    // The tile is checked before the range, so a bad tile reports its own error even when the
    // range is also wrong.
    if (auto ok = check_tile(tile); !ok) {
        return ok;
    }
    return check_sram_range(address, length);
}

}  // namespace

// Members are built in DeviceState's declaration order, and each one uses those before it. The
// SRAMs need the injector and the cells, the tiles wrap the SRAMs, the wrappers wrap the tiles and
// host buffers, and the link and the ledger take their wrappers. Reordering the declarations would
// hand a member one that is not yet built.
DeviceState::DeviceState(DeviceConfig config)
    : power_on_seed(config.power_on_seed),
      sram_cells(TileMemory::block_bytes),
      faults(config.fault, std::move(config.fault_sink)),
      faulty_srams(make_faulty_srams(faults, sram_cells, power_on_seed)),
      tiles(make_tiles(faulty_srams, sram_cells, power_on_seed)),
      fault_wrappers(wrap_configured_fault(faults, tiles, host_buffers)),
      link(config.jitter, tiles, *fault_wrappers.host_link),
      ledger(config.record_steps, *fault_wrappers.profile) {}

// State adds nothing to DeviceState; it only inherits its constructor, so Device can own it
// through a unique_ptr.
struct Device::State : DeviceState {
    using DeviceState::DeviceState;
};

// The move operations and the destructor are defaulted here, where State is a complete type, which
// std::unique_ptr needs in order to destroy it.
Device::Device(DeviceConfig config) : state_(std::make_unique<State>(std::move(config))) {}
Device::Device(Device&&) noexcept = default;
Device& Device::operator=(Device&&) noexcept = default;
Device::~Device() = default;

std::expected<void, CardError> Device::host_write(std::uint16_t tile, std::uint32_t address,
                                                  std::span<const std::uint8_t> data) {
    // A rejected transfer returns before the link is touched, so nothing is sent.
    if (auto ok = check_host_range(tile, address, data.size()); !ok) {
        return ok;
    }
    return state_->link.write(tile, address, data);
}

void Device::fence() {
    state_->link.fence();
}

std::expected<void, CardError> Device::host_read(std::uint16_t tile, std::uint32_t address,
                                                 std::span<std::uint8_t> out) {
    if (auto ok = check_host_range(tile, address, out.size()); !ok) {
        return ok;
    }
    return state_->link.read(tile, address, out);
}

// A buffer's id is its position in host_buffers. Its bytes are filled with power-on contents from
// the seed, keyed by host_buffer_memory plus that index, so each buffer gets its own contents.
HostBufferId Device::create_host_buffer(std::uint32_t length) {
    std::vector<std::uint8_t>& bytes = state_->host_buffers.emplace_back(length);
    power_on_bytes(state_->power_on_seed,
                   host_buffer_memory + static_cast<std::uint32_t>(state_->host_buffers.size() - 1),
                   0, bytes);
    return HostBufferId{static_cast<std::uint32_t>(state_->host_buffers.size() - 1)};
}

std::span<std::uint8_t> Device::host_buffer(HostBufferId buffer) {
    // An id that was never created yields an empty span, not an error.
    if (buffer.index >= state_->host_buffers.size()) {
        return {};
    }
    return state_->host_buffers[buffer.index];
}

std::expected<RunCycles, CardError> Device::run(const Program& program) {
    return run_program(*state_, program);
}

TileCycles Device::tile_cycles(std::uint16_t tile) const {
    return state_->ledger.totals(tile);
}

std::span<const StepRecord> Device::steps(std::uint16_t tile) const {
    return state_->ledger.steps(tile);
}

bool Device::records_steps() const {
    return state_->ledger.keeps_steps();
}

std::uint64_t Device::cycle() const {
    return state_->ledger.cycle();
}

std::uint64_t Device::host_time_ns() const {
    return state_->link.now_ns();
}

std::uint64_t Device::clock_hz() {
    // The clock rate goes through the profile wrapper, so a profile-clock fault can change it; the
    // profile-zero-clock preset, for instance, makes it 0.
    return state_->fault_wrappers.profile->reported_clock(ipu_card::c600_clock_hz);
}

std::string Device::identity() const {
    return "simulated C600, power-on seed " + ipu_text::hex_text(state_->power_on_seed);
}

}  // namespace ipu_sim
