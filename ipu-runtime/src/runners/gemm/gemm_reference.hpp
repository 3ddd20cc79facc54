#pragma once

#include <vector>

#include "gemm_matrices.hpp"
#include "gemm_plan.hpp"

namespace ipu_gemm {

// The references the device's product is judged against. None shares code with
// the codelets: all are plain loops over the whole matrices.

// The n x n partial product of block column k of A and block row k of B with
// exactly the FP32 roundings the plan fixes: each element starts from +0 and adds
// the rounded products a[r][t] * b[t][c] for the plan's inner indices t of block
// k in ascending order. Its block (i, j) is what product tile (i, j, k) must
// compute bit for bit. Every operation is rounded to nearest with ties to even,
// as IEEE 754 binary32 does.
Matrix emulated_partial(const GemmPlan& plan, const Matrix& a, const Matrix& b, std::uint32_t k);

// A . B with exactly the FP32 roundings the plan fixes, so the device's result
// must equal it bit for bit: the partials of emulated_partial added for
// k = 0 .. grid-1 in that order, from +0.
Matrix emulated_product(const GemmPlan& plan, const Matrix& a, const Matrix& b);

// A . B in double precision, row-major like the operands, with the largest
// distance each element of a correctly computed FP32 product may lie from it
// (the derivation is beside the code).
struct BoundedProduct {
    std::vector<double> product;
    std::vector<double> bound;
};

BoundedProduct bounded_product(const GemmPlan& plan, const Matrix& a, const Matrix& b);

}  // namespace ipu_gemm
