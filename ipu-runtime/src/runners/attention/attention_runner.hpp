#pragma once

#include <functional>
#include <string>

#include "ipu_card/card.hpp"
#include "ipu_runner/runner_main.hpp"

namespace ipu_attention {

// One run of ipu-attention-f16-e2e on `card`: for each encoder shape in turn, the
// background around the SRAM the shape uses on each tile put in place
// (ipu_runner::CheckedRun), seeded FP16 inputs (encoder_inputs, whose outputs on
// every tile take both values of every FP16 bit) written to the tiles (H2D, then a
// fence), the program of attention_program.hpp, the output tensor gathered from
// the tiles into a host buffer that starts with its background, its error against
// the double-precision reference judged against the pass criterion of
// attention_check.hpp, then the background. Hands `report` one line per shape that
// passed (its shape, the comparison's figures, tiles and cycles). Returns the
// summary line, or the first failure: a refused step, or outputs the criterion
// refuses (status 1), named by the shape and judge_comparison's line (the
// output, the tile that computed it and its address there), then where the
// data went wrong, found by reading back the copies the output was made from
// (attention_data_flow.hpp): on the way to the host, in the computation, or the
// queries, keys or values that were received or written wrong, with their tile
// and address.
using ShapeReport = std::function<void(const std::string& line)>;
ipu_runner::RunnerOutcome run_attention(ipu_card::Card& card, const ShapeReport& report);

// The whole of ipu-attention-f16-e2e: run_attention on this machine's card
// (ipu_runner::on_card).
ipu_runner::RunnerOutcome run_attention_f16_e2e(const ShapeReport& report);

}  // namespace ipu_attention
