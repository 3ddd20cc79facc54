#pragma once

#include <functional>
#include <string>

#include "ipu_runner/runner_main.hpp"
#include "ipu_sim/device.hpp"

namespace ipu_attention {

// One run of ipu-attention-f16-e2e on `device`: for each encoder shape in turn,
// seeded FP16 inputs (encoder_inputs, whose outputs on every tile take both
// values of every FP16 bit) written to the tiles (H2D, then a fence), the
// program of attention_program.hpp, the output tensor gathered from the tiles,
// and its error against the double-precision reference judged against the pass
// criterion of attention_check.hpp. Hands `report` one line per shape that
// passed (its shape, the comparison's figures, tiles and cycles). Returns the
// summary line, or the first failure: a refused step, or outputs the criterion
// refuses (status 1), named by the shape and judge_comparison's line (the
// output, the tile that computed it and its address there), then where the
// data went wrong, found by reading back the copies the output was made from
// (attention_data_flow.hpp): on the way to the host, in the computation, or the
// queries, keys or values that were received or written wrong, with their tile
// and address.
using ShapeReport = std::function<void(const std::string& line)>;
ipu_runner::RunnerOutcome run_attention(ipu_sim::Device& device, const ShapeReport& report);

// The whole of ipu-attention-f16-e2e: a device with the device settings of this
// process (ipu_runner::open_device), then run_attention.
ipu_runner::RunnerOutcome run_attention_f16_e2e(const ShapeReport& report);

}  // namespace ipu_attention
