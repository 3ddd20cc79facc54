#pragma once

#include <optional>

#include "gemm_settings.hpp"
#include "ipu_card/card.hpp"
#include "ipu_runner/runner_main.hpp"
#include "profile_file.hpp"

namespace ipu_gemm {

// One run of the blocked GEMM on `card`: the background around the SRAM the
// product uses on each tile put in place (ipu_runner::CheckedRun), seeded operands
// (runner_inputs, whose partials and sums on every tile take both values of every
// FP32 bit) written block by block (H2D, then a fence), the program of
// gemm_program.hpp into a host buffer that starts with its background, every
// element of the gathered result judged against both references of
// gemm_reference.hpp (within its error bound of the exact product, and bit for
// bit equal to the emulated FP32 product, padding included), then, when asked
// for, the checked output block read back from its tile's SRAM and judged the
// same way, then the background, and the cycle profile of the GEMM's run on all
// 1472 tiles, checked against the program and the card's own counters
// (profile_check.hpp), committed to `profile`.
// Returns the summary line, or the first failure: a refused step, a mismatch or
// a profile that disagrees with the run (status 1), or a profile that cannot be
// written (status 2). A mismatch names the first wrong byte of the output block
// on its output tile, then where the data went wrong, found by reading back the
// copies it was made from (gemm_data_flow.hpp): on the way to the host, or the
// sum, partial or operand that was computed, received or written wrong, with
// its tile and address.
ipu_runner::RunnerOutcome run_gemm(const GemmSettings& settings, ipu_card::Card& card,
                                   std::optional<PendingProfileFile> profile);

// The whole of ipu-gemm-e2e: its settings (gemm_settings_from_environment), the
// profile's temporary file, created before anything runs so that an unwritable
// path is refused up front (a bad setting), then run_gemm on this machine's card
// (ipu_runner::on_card), opened with steps recorded only when a profile is asked
// for, since the profile is made of them.
ipu_runner::RunnerOutcome run_gemm_e2e();

}  // namespace ipu_gemm
