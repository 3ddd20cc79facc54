#pragma once

#include <vector>

#include "gemm_matrices.hpp"
#include "gemm_plan.hpp"

namespace ipu_gemm {

// The references the device's product is judged against. Neither shares code
// with the codelets: both are plain loops over the whole matrices.

// A . B with exactly the FP32 roundings the plan fixes, so the device's result
// must equal it bit for bit: each partial product of blocks (i, k) and (k, j)
// starts from +0 and adds the rounded products a[r][t] * b[t][c] for the plan's
// inner indices t of block k in ascending order; the partials are then added for
// k = 0 .. grid-1 in that order, again from +0. Every operation is rounded to
// nearest with ties to even, as IEEE 754 binary32 does.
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
