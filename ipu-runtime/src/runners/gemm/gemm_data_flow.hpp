#pragma once

#include "gemm_matrices.hpp"
#include "gemm_plan.hpp"
#include "ipu_runner/data_trace.hpp"

namespace ipu_gemm {

// The data flow of output block `at` through the program of gemm_program.hpp, as
// the copies it leaves on the tiles, so that a wrong output can be followed back
// to where it went wrong (ipu_runner::trace_wrong_data). The root is the sum on
// the block's output tile at sum_address, computed there from the partials of
// products (i, j, k) for k = 0 .. grid-1: its own at partial_address, the others
// received at received_partial_address(k) from product tile (i, j, k), which
// computed them at partial_address from A(i,k) and B(k,j). Each operand block
// was written by the host to its home tile, A(i,k) to (i, 0, k) and B(k,j) to
// (0, j, k), and received from there by every other product tile that uses it.
// Every copy but the root holds the bytes fixed by the plan and `inputs`
// (emulated_partial for the partials).
ipu_runner::DataCopy output_block_flow(const GemmPlan& plan, const GemmInputs& inputs,
                                       BlockCoordinate at);

}  // namespace ipu_gemm
