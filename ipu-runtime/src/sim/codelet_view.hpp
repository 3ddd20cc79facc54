#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "card_types.hpp"
#include "fault_injector.hpp"
#include "tile_memory.hpp"

namespace ipu_sim {

// The window of a codelet of the simulated card on its tile's SRAM: accesses are
// checked against the codelet's declared ranges, and the results each element
// type's unit writes pass that unit's compute site.
class CodeletView final : public ipu_card::TileView {
  public:
    CodeletView(std::uint16_t tile, TileMemory& memory, std::span<const ByteRange> inputs,
                std::span<const ByteRange> outputs, FaultInjector& faults);

    std::uint16_t tile() const override { return tile_; }

    // Address(first address) of the first access outside the declared ranges.
    const std::optional<CardError>& violation() const { return violation_; }

  private:
    void read_bytes(std::uint32_t address, std::span<std::uint8_t> out) const override;
    void write_elements(std::uint32_t address, std::span<const std::uint8_t> data,
                        ElementType type) override;
    void note_violation(std::uint32_t address) const;

    std::uint16_t tile_;
    TileMemory& memory_;
    std::span<const ByteRange> inputs_;
    std::span<const ByteRange> outputs_;
    FaultInjector& faults_;
    mutable std::optional<CardError> violation_;
};

// Runs one codelet's body on its tile; the refusal of its first access outside
// its declared ranges.
std::expected<void, CardError> run_codelet(const Codelet& codelet, TileMemory& memory,
                                           FaultInjector& faults);

}  // namespace ipu_sim
