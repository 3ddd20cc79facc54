#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ipu_card/card.hpp"
#include "ipu_sim/device_config.hpp"

namespace ipu_sim {

// A simulated C600 card (ipu_card::Card): 1472 tiles, each with
// c600_tile_sram_bytes of SRAM (tile_memory.hpp), a host link that moves data in
// packets, and a bulk-synchronous program engine, with the one fault its config
// names. SRAM and host buffers start with the power-on bytes of the config's seed.
//
// Simulated host time: each H2D packet lands at its issue time plus its jitter
// delay. A program run sees only packets that had landed when it started; packets
// still in flight land when the run ends. fence() advances host time until every
// issued packet has landed. D2H reads see landed packets only.
//
// Everything is deterministic: the same config and the same calls give the same
// bytes and cycles. Not thread-safe; one device per runner.
class Device final : public ipu_card::Card {
  public:
    explicit Device(DeviceConfig config = {});
    Device(Device&&) noexcept;
    Device& operator=(Device&&) noexcept;
    ~Device() override;

    std::expected<void, ipu_card::CardError> host_write(
        std::uint16_t tile, std::uint32_t address, std::span<const std::uint8_t> data) override;
    void fence() override;
    using Card::host_read;
    std::expected<void, ipu_card::CardError> host_read(std::uint16_t tile, std::uint32_t address,
                                                       std::span<std::uint8_t> out) override;
    ipu_card::HostBufferId create_host_buffer(std::uint32_t length) override;
    std::span<std::uint8_t> host_buffer(ipu_card::HostBufferId buffer) override;
    std::expected<ipu_card::RunCycles, ipu_card::CardError> run(
        const ipu_card::Program& program) override;
    ipu_card::TileCycles tile_cycles(std::uint16_t tile) const override;
    std::span<const ipu_card::StepRecord> steps(std::uint16_t tile) const override;
    bool records_steps() const override;
    std::uint64_t cycle() const override;
    // ipu_card::c600_clock_hz, unless the profile-clock site says otherwise.
    std::uint64_t clock_hz() override;
    std::uint64_t host_time_ns() const override;
    // "simulated C600, power-on seed 0x...": the seed reproduces what its memories
    // held before anything wrote them.
    std::string identity() const override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace ipu_sim
