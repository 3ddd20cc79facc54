#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ipu_card/card.hpp"
#include "ipu_runner/runner_main.hpp"
#include "ipu_runner/tile_image.hpp"

namespace ipu_runner {

// The steps runners take on a card, with the card's refusals turned into
// RunnerFailure (status 1). Tiles are logical numbers; the card is addressed by
// their physical numbers (physical_tile.hpp).

using DeviceStep = std::expected<void, RunnerFailure>;

// Bytes that one tile must hold at one address; `check` names the expectation
// in a mismatch report.
struct TileExpectation {
    std::string check;
    std::uint16_t tile;
    std::uint32_t address;
    std::vector<std::uint8_t> bytes;
};

// H2D of `bytes` to `tile` at `address` (not fenced).
DeviceStep write_tile(ipu_card::Card& card, std::uint16_t tile, std::uint32_t address,
                      std::span<const std::uint8_t> bytes);

// H2D of every one of `writes`, in order (not fenced); the first refusal ends it.
DeviceStep write_tiles(ipu_card::Card& card, std::span<const TileExpectation> writes);

// The bytes of `writes` by place, to find where wrong bytes belong.
TileImage image_of(std::span<const TileExpectation> writes);

// Runs `program`; a refusal names `what` ran.
std::expected<ipu_card::RunCycles, RunnerFailure> run_program(ipu_card::Card& card,
                                                              const ipu_card::Program& program,
                                                              std::string_view what);

// A program as a runner builds it, or the exchange compiler's refusal of it.
using ProgramBuild = std::expected<ipu_card::Program, ipu_exchange::ExchangeError>;

// run_program on the program that `build` holds; a refused build fails as a
// refusal of the step `building` (for example "GEMM exchange schedule").
std::expected<ipu_card::RunCycles, RunnerFailure> run_built_program(ipu_card::Card& card,
                                                                    const ProgramBuild& build,
                                                                    std::string_view building,
                                                                    std::string_view what);

}  // namespace ipu_runner
