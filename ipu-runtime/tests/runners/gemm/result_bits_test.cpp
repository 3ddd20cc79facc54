#include "../result_bits.hpp"

#include <gtest/gtest.h>

#include <bit>

#include "gemm_matrices.hpp"
#include "gemm_plan.hpp"
#include "gemm_reference.hpp"

namespace ipu_gemm {
namespace {

using ipu_runner_testing::BitsSeen;

BitsSeen bits_of(std::span<const float> block) {
    BitsSeen seen;
    for (const float element : block) {
        seen.add(std::bit_cast<std::uint32_t>(element));
    }
    return seen;
}

// The FP32 results the runner expects every tile to write, its partial product
// on every product tile and the sum on every output tile, hold every bit of the
// format both set and clear, so that a bit stuck at either value on any tile
// changes some of them. For the suite's 128 x 128 product and ragged blocks.
TEST(RunnerResults, EveryTileExpectsEveryBitBothSetAndClear) {
    for (const std::uint32_t dimension : {128u, 100u}) {
        SCOPED_TRACE(dimension);
        const GemmPlan plan = *plan_gemm(dimension);
        const GemmInputs inputs = runner_inputs(dimension);
        for (std::uint32_t k = 0; k < plan.grid; ++k) {
            const Matrix partial = emulated_partial(plan, inputs.a, inputs.b, k);
            for (std::uint32_t i = 0; i < plan.grid; ++i) {
                for (std::uint32_t j = 0; j < plan.grid; ++j) {
                    EXPECT_EQ(bits_of(extract_block(partial, plan, {i, j})).one_way(32), 0u)
                        << "partial of product (" << i << "," << j << "," << k << ")";
                }
            }
        }
        const Matrix product = emulated_product(plan, inputs.a, inputs.b);
        for (std::uint32_t i = 0; i < plan.grid; ++i) {
            for (std::uint32_t j = 0; j < plan.grid; ++j) {
                EXPECT_EQ(bits_of(extract_block(product, plan, {i, j})).one_way(32), 0u)
                    << block_label('C', {i, j});
            }
        }
    }
}

}  // namespace
}  // namespace ipu_gemm
