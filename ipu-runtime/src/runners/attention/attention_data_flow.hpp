#pragma once

#include <cstdint>

#include "attention_inputs.hpp"
#include "attention_plan.hpp"
#include "ipu_runner/data_trace.hpp"

namespace ipu_attention {

// The data flow of the output rows of query block `block` of head `head`
// (counted over the batch) through the program of attention_program.hpp, as the
// copies it leaves on the tiles, so that a wrong output can be followed back to
// where it went wrong (ipu_runner::trace_wrong_data). The root is the output rows
// on the block's tile at output_address, computed there from the block's query
// rows, which the host wrote there, and the head's keys and values, which the
// host wrote to the head's home tile (that of block 0) and every other block's
// tile received from there. Every copy but the root holds the bytes of `inputs`.
ipu_runner::DataCopy query_block_flow(const AttentionPlan& plan, const AttentionInputs& inputs,
                                      std::uint32_t head, std::uint32_t block);

}  // namespace ipu_attention
