/*
 * Tests the GEMM plan and the host-side arithmetic that checks a device run. plan_gemm picks a
 * grid and block size from the matrix dimension, bounded by a tile's SRAM; product tiles are
 * spread over the chip, and each output tile's regions follow one another. The inputs are
 * reproducible and varied, emulated_product rounds in the plan's summation order, and
 * bounded_product gives a per-element error bound. The kernels applied block by block, with the
 * test's own insert_block to reassemble the result, must reproduce emulated_product bit for bit.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <set>

#include "gemm_kernels.hpp"
#include "gemm_matrices.hpp"
#include "gemm_plan.hpp"
#include "gemm_reference.hpp"
#include "ipu_exchange/c600_sram.hpp"
#include "ipu_exchange/topology.hpp"

namespace ipu_gemm {
namespace {

// Writes the part of `block` that lies inside the matrix to block `at`, element by
// element: the inverse of extract_block, written apart from it.
void insert_block(Matrix& matrix, const GemmPlan& plan, BlockCoordinate at,
                  std::span<const float> block) {
    // A block is plan.block by plan.block in row-major order; rows or columns at or past n are
    // padding and are skipped, so for n = 17 and block 9, row 8 of block (1, 1) would be row 17
    // and is dropped.
    const std::size_t n = matrix.dimension;
    for (std::size_t r = 0; r < plan.block; ++r) {
        for (std::size_t c = 0; c < plan.block; ++c) {
            const std::size_t row = std::size_t{at.row} * plan.block + r;
            const std::size_t column = std::size_t{at.column} * plan.block + c;
            if (row < n && column < n) {
                matrix.elements[row * n + column] = block[r * plan.block + c];
            }
        }
    }
}

// The cases show the grid as n / 16 rounded up but never beyond 11 (177 still gets 11), and the
// block as n / grid rounded up: 100 gives 7 blocks of 15, covering 105.
TEST(GemmPlan, ChoosesGridAndBlockFromTheDimension) {
    const struct {
        std::uint32_t dimension, grid, block;
    } cases[] = {
        {1, 1, 1},    {16, 1, 16},   {17, 2, 9},    {100, 7, 15},
        {128, 8, 16}, {176, 11, 16}, {177, 11, 17}, {1166, 11, 106},
    };
    for (const auto& c : cases) {
        const auto plan = plan_gemm(c.dimension);
        ASSERT_TRUE(plan.has_value()) << c.dimension << ": " << plan.error();
        EXPECT_EQ(plan->grid, c.grid) << c.dimension;
        EXPECT_EQ(plan->block, c.block) << c.dimension;
        EXPECT_GE(plan->grid * plan->block, c.dimension);
        EXPECT_LE(plan->output_tile_bytes(), ipu_exchange::c600_tile_sram_bytes);
    }
}

// For 1167 the grid is 11 and the block 107; fourteen blocks of 107 · 107 · 4 = 45796 bytes make
// the 641144 bytes of the message. For 1166 the block is 106, and fourteen blocks take 629216
// bytes, which fits.
TEST(GemmPlan, RefusesAnEmptyMatrixAndOneThatDoesNotFitInTileMemory) {
    EXPECT_EQ(plan_gemm(0).error(), "not a positive number");
    for (const std::uint32_t dimension : {1167u, 100000u, 4294967295u}) {
        const auto plan = plan_gemm(dimension);
        ASSERT_FALSE(plan.has_value()) << dimension;
        EXPECT_NE(plan.error().find("too large"), std::string::npos) << plan.error();
    }
    EXPECT_EQ(plan_gemm(1167).error(),
              "too large: an output tile would need 641144 bytes, more than the 638976 bytes "
              "of a tile's SRAM");
}

// Distinct tiles mean no two products share a tile. For 128 there are 512 products, the spacing is
// 1472 / 512 = 2, and the last tile must be at least 1472 - 2 - 1 = 1469.
TEST(GemmPlan, SpreadsProductsOverDistinctTilesOfTheWholeChip) {
    for (const std::uint32_t dimension : {1u, 17u, 128u, 1166u}) {
        const GemmPlan plan = *plan_gemm(dimension);
        std::set<std::uint16_t> tiles;
        for (std::uint32_t i = 0; i < plan.grid; ++i) {
            for (std::uint32_t j = 0; j < plan.grid; ++j) {
                for (std::uint32_t k = 0; k < plan.grid; ++k) {
                    tiles.insert(plan.product_tile(i, j, k));
                }
            }
        }
        EXPECT_EQ(tiles.size(), plan.product_count()) << dimension;
        EXPECT_EQ(*tiles.begin(), 0) << dimension;
        EXPECT_LT(*tiles.rbegin(), ipu_exchange::c600_tile_count) << dimension;
        // The last product sits within one spacing (1472 / products) of the last tile.
        EXPECT_GE(*tiles.rbegin() + 1472 / plan.product_count() + 1, 1472u) << dimension;
    }
}

// The regions run a, b, partial, the received partials 1 to grid - 1, then sum, each one
// block_bytes long, and the tile's size ends exactly where sum ends.
TEST(GemmPlan, OutputTileRegionsFollowEachOtherWithoutOverlap) {
    const GemmPlan plan = *plan_gemm(128);
    const std::uint32_t bytes = plan.block_bytes();
    EXPECT_EQ(plan.b_address(), plan.a_address() + bytes);
    EXPECT_EQ(plan.partial_address(), plan.b_address() + bytes);
    EXPECT_EQ(plan.received_partial_address(1), plan.partial_address() + bytes);
    EXPECT_EQ(plan.sum_address(), plan.received_partial_address(plan.grid - 1) + bytes);
    EXPECT_EQ(plan.output_tile_bytes(), std::uint64_t{plan.sum_address()} + bytes);
}

// Inputs depend only on dimension and seed: the same pair repeats, another seed changes them.
TEST(GemmInputs, AreReproducibleAndUseEveryBitOfTheSignificand) {
    const GemmInputs first = make_gemm_inputs(33, 5);
    EXPECT_EQ(first.a, make_gemm_inputs(33, 5).a);
    EXPECT_NE(first.b, make_gemm_inputs(33, 6).b);
    std::set<int> exponents;
    std::uint32_t fraction_bits_seen = 0;
    bool negative = false;
    for (const float element : first.a.elements) {
        const float magnitude = std::fabs(element);
        ASSERT_GE(magnitude, 0x1p-4f);
        ASSERT_LT(magnitude, 2.0f);
        exponents.insert(std::ilogb(element));
        // 0x7fffff masks the 23 fraction bits of a binary32, so their OR shows whether every bit
        // is used somewhere.
        fraction_bits_seen |= std::bit_cast<std::uint32_t>(element) & 0x7fffff;
        negative = negative || element < 0.0f;
    }
    // Magnitudes in [2^-4, 2) give exponents -4 to 0, and all five must occur.
    EXPECT_EQ(exponents, (std::set<int>{-4, -3, -2, -1, 0}));
    EXPECT_EQ(fraction_bits_seen, 0x7fffffu) << "every fraction bit is set somewhere";
    EXPECT_TRUE(negative);
}

TEST(EmulatedProduct, MatchesAProductWorkedByHand) {
    const GemmPlan plan = *plan_gemm(2);
    const Matrix a{2, {1, 2, 3, 4}};
    const Matrix b{2, {5, 6, 7, -8}};
    // By hand: 1·5 + 2·7 = 19, 1·6 + 2·-8 = -10, 3·5 + 4·7 = 43, 3·6 + 4·-8 = -14.
    EXPECT_EQ(emulated_product(plan, a, b), (Matrix{2, {19, -10, 43, -14}}));
}

// For n = 17 the plan sums two partials, over t = 0..8 and t = 9..16. With a row
// of 1 and sixteen 2^-24 against a column of ones, every 2^-24 added to 1 is lost
// to rounding (a tie, to even), but the eight of the second partial add up to
// 2^-21 first and survive: the emulation must follow the plan's order.
TEST(EmulatedProduct, RoundsInThePlansOrder) {
    const GemmPlan plan = *plan_gemm(17);
    ASSERT_EQ(plan.block, 9u);
    Matrix a{17, std::vector<float>(17 * 17, 0.0f)};
    Matrix b{17, std::vector<float>(17 * 17, 0.0f)};
    a.elements[0] = 1.0f;
    for (std::size_t t = 1; t < 17; ++t) {
        a.elements[t] = 0x1p-24f;
    }
    for (std::size_t t = 0; t < 17; ++t) {
        b.elements[t * 17] = 1.0f;
    }
    const Matrix product = emulated_product(plan, a, b);
    EXPECT_EQ(product.elements[0], 1.0f + 0x1p-21f);
    // Column 1 of b is all zero, so the element is a sum of zeros.
    EXPECT_EQ(product.elements[1], 0.0f);
    EXPECT_FALSE(std::signbit(product.elements[1])) << "sums start from +0";
}

// bounded_product gives the exact product in double and a bound per element; the emulated error
// must stay within it, and more than half the elements must differ from it so that the check is
// not met only by exact results.
TEST(BoundedProduct, HoldsTheExactProductAndBoundsTheEmulatedOne) {
    for (const std::uint32_t dimension : {1u, 17u, 40u, 128u}) {
        SCOPED_TRACE(dimension);
        const GemmPlan plan = *plan_gemm(dimension);
        const GemmInputs inputs = make_gemm_inputs(dimension, 7);
        const BoundedProduct bounded = bounded_product(plan, inputs.a, inputs.b);
        const Matrix emulated = emulated_product(plan, inputs.a, inputs.b);
        std::size_t rounded = 0;
        for (std::size_t e = 0; e < emulated.elements.size(); ++e) {
            const double error = std::fabs(emulated.elements[e] - bounded.product[e]);
            ASSERT_LE(error, bounded.bound[e]) << "element " << e;
            rounded += error > 0.0 ? 1 : 0;
        }
        EXPECT_GT(rounded, emulated.elements.size() / 2) << "most elements are rounded";
    }
    // 1 x 1: the bound is gamma(1 + 1 - 1) |a b| = u / (1 - u) |a b| plus binary64's share.
    const GemmPlan single = *plan_gemm(1);
    const BoundedProduct one = bounded_product(single, Matrix{1, {3.0f}}, Matrix{1, {-0.5f}});
    EXPECT_EQ(one.product[0], -1.5);
    // The tolerance of 1.5 · 2^-46 leaves room for u / (1 - u) exceeding u = 2^-24 and for
    // binary64's share.
    EXPECT_NEAR(one.bound[0], 1.5 * 0x1p-24, 1.5 * 0x1p-46);
}

// The decomposition the device runs, done on the host with the same kernels:
// extract padded blocks, multiply per (i, j, k), sum over k, insert. It must
// give the emulated product bit for bit, ragged last blocks included.
TEST(BlockedProduct, KernelsGiveTheEmulatedProductBitForBit) {
    for (const std::uint32_t dimension : {1u, 5u, 16u, 17u, 40u, 128u}) {
        SCOPED_TRACE(dimension);
        const GemmPlan plan = *plan_gemm(dimension);
        const GemmInputs inputs = make_gemm_inputs(dimension, dimension);
        // Starting at -1 makes any element that no block writes stand out in the comparison.
        Matrix result{dimension, std::vector<float>(std::size_t{dimension} * dimension, -1.0f)};
        // One partial block per k, laid end to end, so sum_blocks adds them in k order as the plan
        // does.
        std::vector<float> partials(std::size_t{plan.grid} * plan.block_elements());
        std::vector<float> sum(plan.block_elements());
        for (std::uint32_t i = 0; i < plan.grid; ++i) {
            for (std::uint32_t j = 0; j < plan.grid; ++j) {
                for (std::uint32_t k = 0; k < plan.grid; ++k) {
                    multiply_blocks(extract_block(inputs.a, plan, {i, k}),
                                    extract_block(inputs.b, plan, {k, j}), plan.block,
                                    std::span(partials).subspan(k * plan.block_elements(),
                                                                plan.block_elements()));
                }
                sum_blocks(partials, sum);
                insert_block(result, plan, {i, j}, sum);
            }
        }
        const Matrix emulated = emulated_product(plan, inputs.a, inputs.b);
        ASSERT_EQ(result.elements.size(), emulated.elements.size());
        // memcmp compares bit patterns, so a -0 against a +0 also fails.
        EXPECT_EQ(std::memcmp(result.elements.data(), emulated.elements.data(),
                              result.elements.size() * sizeof(float)),
                  0);
    }
}

TEST(Blocks, PadWithZerosPastTheMatrixAndInsertOnlyWhatLiesInside) {
    // Block (1, 1) covers rows and columns 9 to 17, but only 9 to 16 exist: its first element is
    // matrix element (9, 9), holding 9 · 17 + 9 + 1 = 163.
    const GemmPlan plan = *plan_gemm(17);  // 2 x 2 blocks of 9: the last is 8 wide
    Matrix matrix{17, std::vector<float>(17 * 17)};
    for (std::size_t e = 0; e < matrix.elements.size(); ++e) {
        matrix.elements[e] = static_cast<float>(e + 1);
    }
    const std::vector<float> corner = extract_block(matrix, plan, {1, 1});
    EXPECT_EQ(corner[0], static_cast<float>(9 * 17 + 9 + 1));
    EXPECT_EQ(corner[7], static_cast<float>(9 * 17 + 16 + 1));
    EXPECT_EQ(corner[8], 0.0f) << "column 17 is padding";
    EXPECT_EQ(corner[7 * 9 + 7], static_cast<float>(16 * 17 + 16 + 1));
    EXPECT_EQ(corner[8 * 9], 0.0f) << "row 17 is padding";

    // Reinserting all four blocks must rebuild the matrix exactly, which shows that padding is
    // dropped and every real element lands where it came from.
    Matrix copy{17, std::vector<float>(17 * 17, 0.0f)};
    for (std::uint32_t i = 0; i < 2; ++i) {
        for (std::uint32_t j = 0; j < 2; ++j) {
            insert_block(copy, plan, {i, j}, extract_block(matrix, plan, {i, j}));
        }
    }
    EXPECT_EQ(copy, matrix);
}

}  // namespace
}  // namespace ipu_gemm
