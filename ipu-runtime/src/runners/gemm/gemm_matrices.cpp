/*
 * Builds the GEMM's seeded operands and cuts square blocks out of them for the tiles. One
 * generator fills A and then B element by element, so a given seed and dimension always give the
 * same pair. for_each_block_row maps a block coordinate to those of its rows that lie inside the
 * matrix. extract_block copies those rows into a zero-filled block, and extract_block_bytes hands
 * that block over as bytes.
 */
#include "gemm_matrices.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ipu_random/scenario_generator.hpp"

namespace ipu_gemm {
namespace {

// Seed of the runner's operands; any value would do, a fixed one makes runs comparable.
constexpr std::uint64_t runner_seed = 0x67656d6d;  // "gemm"

// Exponents of the operands' elements, from smallest to largest.
constexpr int smallest_exponent = -4;
constexpr int largest_exponent = 0;

// Each element takes one 32-bit draw and one uniform exponent draw. The draw's low 23 bits give a
// significand in [1, 2), and its top bit gives the sign.
Matrix full_significand_matrix(ipu_random::ScenarioGenerator& generator, std::uint32_t dimension) {
    Matrix matrix{dimension, std::vector<float>(std::size_t{dimension} * dimension)};
    for (float& element : matrix.elements) {
        const std::uint32_t bits = generator.next_u32();
        // Example: fraction bits 0x400000 give 1 + 2^22 * 2^-23 = 1.5.
        const float significand = 1.0f + static_cast<float>(bits & 0x7fffff) * 0x1p-23f;
        const int exponent =
            smallest_exponent +
            static_cast<int>(generator.below(largest_exponent - smallest_exponent + 1));
        const float magnitude = std::ldexp(significand, exponent);
        element = (bits & 0x80000000u) != 0 ? -magnitude : magnitude;
    }
    return matrix;
}

// The part of one row of a block that lies inside the matrix: where it starts in
// the block and in the matrix, and how many elements it has.
struct BlockRow {
    std::ptrdiff_t block_offset;
    std::ptrdiff_t matrix_offset;
    std::size_t count;
};

// Example: n = 10, block 4, at = (2, 2). First column 8 gives count 2, rows 8 and 9 are visited at
// block offsets 0 and 4, and row 10 ends the loop.
template <typename Visit>
void for_each_block_row(std::size_t n, const GemmPlan& plan, BlockCoordinate at, Visit visit) {
    const std::size_t first_column = std::size_t{at.column} * plan.block;
    if (first_column >= n) {
        return;
    }
    const std::size_t count = std::min<std::size_t>(plan.block, n - first_column);
    for (std::size_t r = 0; r < plan.block; ++r) {
        const std::size_t row = std::size_t{at.row} * plan.block + r;
        if (row >= n) {
            return;
        }
        visit(BlockRow{static_cast<std::ptrdiff_t>(r * plan.block),
                       static_cast<std::ptrdiff_t>(row * n + first_column), count});
    }
}

}  // namespace

// A is drawn before B from one generator, so swapping these two calls changes both operands for
// the same seed.
GemmInputs make_gemm_inputs(std::uint32_t dimension, std::uint64_t seed) {
    auto generator = ipu_random::ScenarioGenerator::from_seed(seed);
    Matrix a = full_significand_matrix(generator, dimension);
    Matrix b = full_significand_matrix(generator, dimension);
    return GemmInputs{std::move(a), std::move(b)};
}

GemmInputs runner_inputs(std::uint32_t dimension) {
    return make_gemm_inputs(dimension, runner_seed);
}

std::vector<float> extract_block(const Matrix& matrix, const GemmPlan& plan, BlockCoordinate at) {
    std::vector<float> block(plan.block_elements(), 0.0f);
    for_each_block_row(matrix.dimension, plan, at, [&](const BlockRow& row) {
        std::copy_n(matrix.elements.begin() + row.matrix_offset, row.count,
                    block.begin() + row.block_offset);
    });
    return block;
}

std::vector<std::uint8_t> extract_block_bytes(const Matrix& matrix, const GemmPlan& plan,
                                              BlockCoordinate at) {
    const std::vector<float> block = extract_block(matrix, plan, at);
    std::vector<std::uint8_t> bytes(block.size() * sizeof(float));
    std::memcpy(bytes.data(), block.data(), bytes.size());
    return bytes;
}

}  // namespace ipu_gemm
