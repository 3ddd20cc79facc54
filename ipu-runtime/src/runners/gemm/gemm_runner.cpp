/*
 * Runs the GEMM end to end on a card and checks it. Seeded operands are written to their home
 * tiles and the three-superstep program runs. The gathered host buffer is then judged block by
 * block against the FP32 emulation and the error-bounded double product. Optionally one output
 * block is also read back from tile SRAM, and optionally a cycle profile is built from the card's
 * step records and counters and committed to a file opened before the card is used. CheckedRun
 * establishes the card before the writes and verifies it after the result checks, against the
 * claims of sram_used. Each stage stops the run at its first failure; success yields a one-line
 * summary.
 */
#include "gemm_runner.hpp"

#include <vector>

#include "cycle_profile.hpp"
#include "gemm_annotations.hpp"
#include "gemm_data_flow.hpp"
#include "gemm_matrices.hpp"
#include "gemm_program.hpp"
#include "gemm_result_check.hpp"
#include "ipu_exchange/topology.hpp"
#include "ipu_runner/background.hpp"
#include "ipu_runner/checked_run.hpp"
#include "ipu_runner/on_card.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_runner/tile_io.hpp"
#include "ipu_runner_contract/names.hpp"
#include "profile_check.hpp"

namespace ipu_gemm {
namespace {

using ipu_runner::RunnerFailure;

using Failure = std::unexpected<RunnerFailure>;

// What the host writes: A(i,k) to its home product tile (i,0,k), B(k,j) to (0,j,k).
std::vector<ipu_runner::TileExpectation> operand_writes(const GemmPlan& plan,
                                                        const GemmInputs& inputs) {
    // A(outer, k) goes to home (outer, 0, k) and B(k, outer) to (0, outer, k), giving 2 * grid^2
    // labelled writes; grid 2 gives 8.
    std::vector<ipu_runner::TileExpectation> writes;
    for (std::uint32_t outer = 0; outer < plan.grid; ++outer) {
        for (std::uint32_t k = 0; k < plan.grid; ++k) {
            writes.push_back({block_label('A', {outer, k}), plan.product_tile(outer, 0, k),
                              plan.a_address(), extract_block_bytes(inputs.a, plan, {outer, k})});
            writes.push_back({block_label('B', {k, outer}), plan.product_tile(0, outer, k),
                              plan.b_address(), extract_block_bytes(inputs.b, plan, {k, outer})});
        }
    }
    return writes;
}

// The failure of a wrong output block: its first wrong byte, then, when the
// device lets the runner read what it needs, where the data went wrong.
RunnerFailure wrong_output(const ipu_runner::Mismatch& mismatch,
                           const std::optional<std::string>& origin) {
    // origin is present only when the trace found where the data went wrong; otherwise the failure
    // is the mismatch line alone.
    std::string line = mismatch.line();
    if (origin) {
        line += "; " + *origin;
    }
    return RunnerFailure(ipu_runner::ExitStatus::failed, std::move(line));
}

// Blocks are checked in row-major order, stopping at the first wrong one. Only then is the image
// of the host's operand writes built for the trace along that block's data flow, so a correct run
// never builds it.
ipu_runner::DeviceStep check_gathered_result(const GemmPlan& plan, const GemmInputs& inputs,
                                             const GemmReference& reference,
                                             std::span<const std::uint8_t> results,
                                             ipu_card::Card& card) {
    for (std::uint32_t i = 0; i < plan.grid; ++i) {
        for (std::uint32_t j = 0; j < plan.grid; ++j) {
            // Each block lies at result_offset and is block_bytes long, the layout in which
            // sum_partials sent it.
            const auto block = results.subspan(result_offset(plan, {i, j}), plan.block_bytes());
            const auto mismatch =
                check_output_block(plan, reference, {i, j},
                                   "gathered output block " + block_label('C', {i, j}), block);
            if (mismatch) {
                const ipu_runner::TileImage host_writes =
                    ipu_runner::image_of(operand_writes(plan, inputs));
                return Failure(wrong_output(
                    *mismatch,
                    ipu_runner::trace_gathered_data(card, output_block_flow(plan, inputs, {i, j}),
                                                    block, mismatch->address, &host_writes)));
            }
        }
    }
    return {};
}

// Reads block `at` straight from its output tile's SRAM at sum_address, after converting the
// plan's logical tile to a physical one, and judges it like a gathered block. A failed read is a
// device failure, not a wrong result.
ipu_runner::DeviceStep check_sram_block(const GemmPlan& plan, const GemmInputs& inputs,
                                        const GemmReference& reference, BlockCoordinate at,
                                        ipu_card::Card& card) {
    const auto actual = card.host_read(ipu_runner::physical_tile(plan.output_tile(at)),
                                       plan.sum_address(), plan.block_bytes());
    if (!actual) {
        return std::unexpected(
            RunnerFailure::device("D2H of output block " + block_label('C', at), actual.error()));
    }
    const auto mismatch = check_output_block(
        plan, reference, at, "SRAM of output block " + block_label('C', at), *actual);
    if (mismatch) {
        const ipu_runner::TileImage host_writes =
            ipu_runner::image_of(operand_writes(plan, inputs));
        return Failure(wrong_output(
            *mismatch, ipu_runner::trace_wrong_data(card, output_block_flow(plan, inputs, at),
                                                    mismatch->address, &host_writes)));
    }
    return {};
}

// The SRAM the product writes into on each logical tile, all from address 0: its
// operands and partial on a product tile, the received partials and the sum too on
// an output tile, nothing on any other. Its values are checked by the results.
std::vector<ipu_runner::TileClaim> sram_used(const GemmPlan& plan) {
    // Each product tile other than its output tile claims three blocks from address 0. The output
    // tile is claimed once per (i, j), with output_tile_bytes, and the k loop skips it. Example:
    // grid 2 gives four three-block claims for the k = 1 tiles plus four output-tile claims.
    std::vector<ipu_runner::TileClaim> claims;
    for (std::uint32_t i = 0; i < plan.grid; ++i) {
        for (std::uint32_t j = 0; j < plan.grid; ++j) {
            for (std::uint32_t k = 0; k < plan.grid; ++k) {
                const std::uint16_t tile = plan.product_tile(i, j, k);
                if (tile != plan.output_tile({i, j})) {
                    claims.push_back({tile, {0, 3 * plan.block_bytes()}});
                }
            }
            claims.push_back({plan.output_tile({i, j}),
                              {0, static_cast<std::uint32_t>(plan.output_tile_bytes())}});
        }
    }
    return claims;
}

// The card's cycle counters of every tile, indexed by physical number.
std::vector<ipu_card::TileCycles> cycle_totals(const ipu_card::Card& card) {
    // Covers every tile of the card, not only the plan's, matching the profile's list of all
    // tiles.
    std::vector<ipu_card::TileCycles> totals(ipu_exchange::c600_tile_count);
    for (std::uint16_t tile = 0; tile < totals.size(); ++tile) {
        totals[tile] = card.tile_cycles(tile);
    }
    return totals;
}

// What the counters of every tile added up between two readings.
std::vector<ipu_card::TileCycles> cycles_between(std::span<const ipu_card::TileCycles> before,
                                                 std::span<const ipu_card::TileCycles> after) {
    // Subtracts field by field per tile; example, compute 1500 after and 1200 before gives 300 for
    // the run.
    std::vector<ipu_card::TileCycles> run(after.size());
    for (std::size_t tile = 0; tile < run.size(); ++tile) {
        run[tile] = {after[tile].compute - before[tile].compute,
                     after[tile].exchange - before[tile].exchange,
                     after[tile].sync - before[tile].sync, after[tile].idle - before[tile].idle};
    }
    return run;
}

// The GEMM's run: its cycles, and what the card's counters added up over it.
struct GemmRun {
    ipu_card::RunCycles cycles;
    std::vector<ipu_card::TileCycles> totals;
};

// The profile of the GEMM's run lists every tile in logical order, with the steps
// the card recorded from the run's start to its end. It is checked against the
// program and the card's counters before it is written.
ipu_runner::DeviceStep write_cycle_profile(const GemmPlan& plan, const ipu_card::Program& program,
                                           const GemmRun& run, ipu_card::Card& card,
                                           PendingProfileFile& file) {
    // One record list per logical tile, while each TileSteps entry also carries the physical
    // number the records were read from.
    std::vector<std::vector<ipu_card::StepRecord>> steps(ipu_exchange::c600_tile_count);
    std::vector<TileSteps> tiles;
    tiles.reserve(ipu_exchange::c600_tile_count);
    for (std::uint16_t logical = 0; logical < ipu_exchange::c600_tile_count; ++logical) {
        const std::uint16_t physical = ipu_runner::physical_tile(logical);
        for (const ipu_card::StepRecord& step : card.steps(physical)) {
            // The half-open window [start, end) of the run keeps records from outside the GEMM
            // program out of the profile.
            if (step.start_cycle >= run.cycles.start_cycle &&
                step.start_cycle < run.cycles.end_cycle) {
                steps[logical].push_back(step);
            }
        }
        tiles.push_back(TileSteps{physical, steps[logical]});
    }
    auto report = build_profile(card.clock_hz(), tiles, GemmAnnotations(plan, program));
    if (!report) {
        return Failure(RunnerFailure(ipu_runner::ExitStatus::failed, "profile: " + report.error()));
    }
    // The built profile must agree with what the program, the run's cycles and the counter totals
    // imply; a disagreement fails the run before anything is committed.
    if (const auto wrong =
            check_profile(*report, expect_profile(program, run.cycles, run.totals))) {
        return Failure(RunnerFailure(ipu_runner::ExitStatus::failed, *wrong));
    }
    // Only a profile that passed its check is committed; a failed commit is reported as a setting
    // error on profile_output with the file's target.
    const auto committed = file.commit(*report);
    if (!committed) {
        return Failure(RunnerFailure(ipu_settings::SettingError{ipu_runner_contract::profile_output,
                                                                file.target(), committed.error()}));
    }
    return {};
}

// Example: dimension 10, grid 3, block 4 start the line "10 x 10 GEMM as 3 x 3 x 3 block products
// of 4 x 4 on", followed by the plan's product count.
std::string summary(const GemmSettings& settings, std::uint64_t cycles) {
    const GemmPlan& plan = settings.plan;
    const std::string n = std::to_string(plan.dimension);
    const std::string g = std::to_string(plan.grid);
    std::string line =
        n + " x " + n + " GEMM as " + g + " x " + g + " x " + g + " block products of " +
        std::to_string(plan.block) + " x " + std::to_string(plan.block) + " on " +
        std::to_string(plan.product_count()) +
        " tiles matches the host's FP32 emulation bit for bit and the exact product within "
        "its error bound";
    if (settings.sram_check_block) {
        line += ", and so does output block " + block_label('C', *settings.sram_check_block) +
                " in tile SRAM";
    }
    line += "; " + std::to_string(cycles) + " cycles";
    if (settings.profile_output) {
        line += "; cycle profile of " + std::to_string(ipu_exchange::c600_tile_count) +
                " tiles written to " + *settings.profile_output;
    }
    return line;
}

// The temporary file for the profile that `settings` asks for; nothing when no
// profile is asked for.
std::expected<std::optional<PendingProfileFile>, RunnerFailure> open_profile_file(
    const GemmSettings& settings) {
    if (!settings.profile_output) {
        return std::nullopt;
    }
    // Created before the card is used, so a bad profile path fails the run before any device work.
    auto file = PendingProfileFile::create(*settings.profile_output);
    if (!file) {
        return Failure(RunnerFailure(ipu_settings::SettingError{
            ipu_runner_contract::profile_output, *settings.profile_output, file.error()}));
    }
    return std::optional<PendingProfileFile>(std::move(*file));
}

}  // namespace

ipu_runner::RunnerOutcome run_gemm(const GemmSettings& settings, ipu_card::Card& card,
                                   std::optional<PendingProfileFile> profile) {
    const GemmPlan& plan = settings.plan;
    // Operands depend only on the dimension and the fixed runner seed, so every run of one plan
    // multiplies the same matrices.
    const GemmInputs inputs = runner_inputs(plan.dimension);
    // Carries no extra expectations, only the SRAM claims. establish must precede the operand
    // writes, and verify must follow all reads of results.
    const ipu_runner::CheckedRun checked_run({}, sram_used(plan));

    if (auto established = checked_run.establish(card); !established) {
        return Failure(std::move(established.error()));
    }
    if (auto written = ipu_runner::write_tiles(card, operand_writes(plan, inputs)); !written) {
        return Failure(std::move(written.error()));
    }
    card.fence();

    // One buffer holds all grid^2 blocks; grid 3 with 64-byte blocks gives 576 bytes.
    const auto results = card.create_host_buffer(plan.grid * plan.grid * plan.block_bytes());
    // The background fill means bytes the program never sends hold that pattern rather than
    // whatever the buffer held before.
    ipu_runner::fill_host_background(card.host_buffer(results));
    const auto program = build_gemm_program(plan, results);
    // The counters are read just before the run and again just after it, so run.totals covers the
    // program alone.
    const std::vector<ipu_card::TileCycles> before = cycle_totals(card);
    const auto cycles =
        ipu_runner::run_built_program(card, program, "GEMM exchange schedule", "the GEMM program");
    if (!cycles) {
        return Failure(cycles.error());
    }
    const GemmRun run{*cycles, cycles_between(before, cycle_totals(card))};

    // The references are computed only after a successful device run, so a failed run skips this
    // cubic host work.
    const GemmReference reference = make_gemm_reference(plan, inputs);
    if (auto checked =
            check_gathered_result(plan, inputs, reference, card.host_buffer(results), card);
        !checked) {
        return Failure(std::move(checked.error()));
    }
    if (settings.sram_check_block) {
        if (auto checked =
                check_sram_block(plan, inputs, reference, *settings.sram_check_block, card);
            !checked) {
            return Failure(std::move(checked.error()));
        }
    }
    // verify follows every result read, checking the card against the SRAM claims and the program.
    if (auto checked = checked_run.verify(card, *program); !checked) {
        return Failure(std::move(checked.error()));
    }
    if (profile) {
        if (auto written = write_cycle_profile(plan, *program, run, card, *profile); !written) {
            return Failure(std::move(written.error()));
        }
    }
    return summary(settings, cycles->end_cycle - cycles->start_cycle);
}

// Settings come from the environment. A bad setting or a profile file that cannot be created fails
// the run before any card is opened.
ipu_runner::RunnerOutcome run_gemm_e2e() {
    const auto settings = gemm_settings_from_environment();
    if (!settings) {
        return Failure(settings.error());
    }
    auto profile = open_profile_file(*settings);
    if (!profile) {
        return Failure(std::move(profile.error()));
    }
    // Step records are what the profile is made of; without a profile, skip them.
    return ipu_runner::on_card(
        [&](ipu_card::Card& card) { return run_gemm(*settings, card, std::move(*profile)); },
        {.record_steps = settings->profile_output.has_value()});
}

}  // namespace ipu_gemm
