#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gemm_plan.hpp"

namespace ipu_gemm {

// A square FP32 matrix, row-major.
struct Matrix {
    std::uint32_t dimension = 0;
    std::vector<float> elements;

    friend bool operator==(const Matrix&, const Matrix&) = default;
};

struct GemmInputs {
    Matrix a;
    Matrix b;
};

// Seeded, reproducible operands whose elements use every bit of the FP32
// significand: a random sign, a random 23-bit fraction and an exponent drawn from
// -4 to 0, so magnitudes spread over [1/16, 2). Nearly every product and sum of
// their product is rounded, and the order of the roundings shows in the result.
// Partial products and sums take either sign, and on each tile some lie in
// [1, 2) and some in [2, 4) (FP32 exponent fields 127 and 128, which differ in
// every bit), so every bit of the FP32 format is 0 in some results of each tile
// and 1 in others.
GemmInputs make_gemm_inputs(std::uint32_t dimension, std::uint64_t seed);

// The operands the runner multiplies: make_gemm_inputs with the runner's own seed.
GemmInputs runner_inputs(std::uint32_t dimension);

// Block `at` of `matrix` as plan.block x plan.block row-major elements, with
// zeros where the block reaches past the matrix.
std::vector<float> extract_block(const Matrix& matrix, const GemmPlan& plan, BlockCoordinate at);

// The bytes of extract_block as a tile holds them, FP32 little-endian.
std::vector<std::uint8_t> extract_block_bytes(const Matrix& matrix, const GemmPlan& plan,
                                              BlockCoordinate at);

}  // namespace ipu_gemm
