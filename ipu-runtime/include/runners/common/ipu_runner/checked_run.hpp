#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "ipu_card/card.hpp"
#include "ipu_runner/run_layout.hpp"
#include "ipu_runner/runner_main.hpp"
#include "ipu_runner/tile_io.hpp"

namespace ipu_runner {

// One piece of a runner's work, checked from end to end, in the steps a runner
// takes on a card: plan what the work leaves where (its expectations and claims,
// and the background around them, run_layout.hpp), put the background in place
// before the work, see that the host's inputs landed, and after the work verify
// every watched byte: the data read back on the host in the order it was made, the
// background checked by each tile itself, which reports to the host. The host
// reads back a tile's background only when its report says that something wrote
// there, to name the first wrong byte.
//
// A difference is one line (mismatch.hpp) that names the expectation's check, or
// the background's part (TileLayout::background_name), and ends with the clues to
// where its bytes came from (mismatch_clues.hpp).
class CheckedRun {
  public:
    // `expectations` are the bytes each tile must hold once the work is done; give
    // them in the order their data is made (inputs before what is computed from
    // them), so that the first difference is the earliest stage that went wrong.
    // `claims` are bytes the work writes whose values the runner checks another
    // way, or not at all. No two of them overlap.
    explicit CheckedRun(std::vector<TileExpectation> expectations,
                        std::vector<TileClaim> claims = {});

    // Before the work: a program that writes every tile's background, over what
    // the work will write as well.
    DeviceStep establish(ipu_card::Card& card) const;

    // After the host wrote `inputs` (bytes a tile must hold before the work) and
    // fenced, before any program runs: D2H of each input, compared, so that a write
    // that has not landed shows before a program could use it. Returns the number
    // of bytes checked.
    std::expected<std::size_t, RunnerFailure> check_landed(
        ipu_card::Card& card, std::span<const TileExpectation> inputs) const;

    // After the work: D2H of the expectations, compared in their order (wrong data
    // that an exchange of `program` delivered also says where it was sent from);
    // then a program in which every tile checks its background and sends its
    // report to the host, and a read-back of each tile whose report is not the
    // intact one, tile by tile in order of first appearance. Returns the number of
    // bytes checked.
    std::expected<std::size_t, RunnerFailure> verify(ipu_card::Card& card,
                                                     const ipu_card::Program& program) const;

    // The number of bytes verify() checks: the data and the background.
    std::uint64_t checked_bytes() const;

    const std::vector<TileLayout>& layouts() const { return layouts_; }

  private:
    // The background part of verify().
    DeviceStep verify_background(ipu_card::Card& card) const;

    std::vector<TileExpectation> expectations_;
    std::vector<TileLayout> layouts_;
};

// What one checked program did: the bytes checked and the cycles it took.
struct RunTotals {
    std::size_t bytes_checked;
    std::uint64_t cycles;
};

// One program checked from end to end, as a graph of tiles is: `run`'s background
// in place, H2D of `inputs` and a fence, the check that they landed, `program`
// (a refusal names `what` ran), then `run`'s verify(). The first mismatch or card
// refusal ends it.
std::expected<RunTotals, RunnerFailure> run_checked_program(ipu_card::Card& card,
                                                            const CheckedRun& run,
                                                            std::span<const TileExpectation> inputs,
                                                            const ipu_card::Program& program,
                                                            std::string_view what);

}  // namespace ipu_runner
