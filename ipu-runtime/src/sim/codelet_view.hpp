#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "card_types.hpp"
#include "tile_memory.hpp"

namespace ipu_sim {

// A fault of the units that write a codelet's results (the compute-u8, compute-u32,
// compute-f32 and compute-f16 sites). By default the results land as the sound units
// write them.
class ResultFault {
  public:
    virtual ~ResultFault() = default;

    // Writes `data`, whole elements of `type` that a codelet on `tile` wrote at
    // `address`, into `memory` as the unit leaves them.
    virtual void write(std::uint16_t /*tile*/, TileMemory& memory, std::uint32_t address,
                       std::span<const std::uint8_t> data, ElementType /*type*/) {
        memory.write(address, data);
    }
};

// The window of a codelet of the simulated card on its tile's SRAM: accesses are
// checked against the codelet's declared ranges, and the results it writes pass
// through the units' wrapper.
class CodeletView final : public ipu_card::TileView {
  public:
    CodeletView(std::uint16_t tile, TileMemory& memory, std::span<const ByteRange> inputs,
                std::span<const ByteRange> outputs, ResultFault& units);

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
    ResultFault& units_;
    mutable std::optional<CardError> violation_;
};

// Runs one codelet's body on its tile; the refusal of its first access outside
// its declared ranges.
std::expected<void, CardError> run_codelet(const Codelet& codelet, TileMemory& memory,
                                           ResultFault& units);

}  // namespace ipu_sim
