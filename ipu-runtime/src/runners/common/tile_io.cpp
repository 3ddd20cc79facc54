/*
 * Wraps host writes and program runs on the card so that each device refusal becomes a
 * RunnerFailure naming the step, and a run is accepted only after its cycle accounts and timeline
 * check out.
 */
#include "ipu_runner/tile_io.hpp"

#include "ipu_runner/cycle_accounts.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_runner/program_timeline.hpp"
#include "ipu_runner/tile_place.hpp"
#include "ipu_text/hex_text.hpp"
#include "ipu_try/try.hpp"

namespace ipu_runner {
namespace {

std::string place(std::uint16_t tile, std::uint32_t address) {
    return tile_place(tile) + " at " + ipu_text::hex_text(address);
}

}  // namespace

DeviceStep write_tile(ipu_card::Card& card, std::uint16_t tile, std::uint32_t address,
                      std::span<const std::uint8_t> bytes) {
    // The caller gives a logical tile, so the write goes to its physical number, and the failure
    // text names the logical tile's place.
    const auto written = card.host_write(physical_tile(tile), address, bytes);
    if (!written) {
        return std::unexpected(
            RunnerFailure::device("H2D write to " + place(tile, address), written.error()));
    }
    return {};
}

DeviceStep write_tiles(ipu_card::Card& card, std::span<const TileExpectation> writes) {
    for (const TileExpectation& write : writes) {
        // Stops at the first refused write; the writes before it stay written.
        if (auto written = write_tile(card, write.tile, write.address, write.bytes); !written) {
            return written;
        }
    }
    return {};
}

TileImage image_of(std::span<const TileExpectation> writes) {
    TileImage image;
    for (const TileExpectation& write : writes) {
        // Since TileImage::add keeps the first bytes at an address, an earlier write wins over a
        // later one to the same tile and address.
        image.add(write.tile, write.address, write.bytes);
    }
    return image;
}

std::expected<ipu_card::RunCycles, RunnerFailure> run_program(ipu_card::Card& card,
                                                              const ipu_card::Program& program,
                                                              std::string_view what) {
    const auto ran = card.run(program);
    if (!ran) {
        return std::unexpected(RunnerFailure::device("running " + std::string(what), ran.error()));
    }
    // The cycles are returned only after both checks pass; either failure replaces them.
    IPU_TRY(check_cycle_accounts(card));
    IPU_TRY(check_timeline(card, program, *ran));
    return *ran;
}

std::expected<ipu_card::RunCycles, RunnerFailure> run_built_program(ipu_card::Card& card,
                                                                    const ProgramBuild& build,
                                                                    std::string_view building,
                                                                    std::string_view what) {
    // A failed build is reported under `building`, and nothing runs.
    if (!build) {
        return std::unexpected(RunnerFailure::device(building, build.error()));
    }
    return run_program(card, *build, what);
}

}  // namespace ipu_runner
