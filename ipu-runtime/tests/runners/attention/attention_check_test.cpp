#include "attention_check.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "attention_plan.hpp"
#include "flash_attention.hpp"

namespace ipu_attention {
namespace {

_Float16 half(double value) {
    return static_cast<_Float16>(value);
}

_Float16 bits_flipped(_Float16 value, std::uint16_t mask) {
    return std::bit_cast<_Float16>(
        static_cast<std::uint16_t>(std::bit_cast<std::uint16_t>(value) ^ mask));
}

// FP16 values near 1 are 2^-10 apart; 1 + 2^-11 is the rounding boundary between
// 1 and its upper neighbour 0x3c01.
TEST(CompareOutputs, AcceptsExactlyTheRoundingsOfTheBoundInterval) {
    const double bound = 0x1p-16;
    const struct {
        const char* name;
        double exact;
        double output;
        bool passes;
        bool correctly_rounded;
    } cases[] = {
        {"correctly rounded", 1.0 + 0x1p-13, 1.0, true, true},
        {"one ulp above, far from a boundary", 1.0 + 0x1p-13, 1.0 + 0x1p-10, false, false},
        {"one ulp below, far from a boundary", 1.0 + 0x1p-13, 1.0 - 0x1p-11, false, false},
        {"near a boundary: the neighbour", 1.0 + 0x1p-11 - 0x1p-18, 1.0 + 0x1p-10, true, false},
        {"near a boundary: the rounding", 1.0 + 0x1p-11 - 0x1p-18, 1.0, true, true},
        {"near a boundary: two ulps off", 1.0 + 0x1p-11 - 0x1p-18, 1.0 + 0x1p-9, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<_Float16> output{half(c.output)};
        const std::vector<double> exact{c.exact};
        const std::vector<double> bounds{bound};
        const AttentionComparison comparison = compare_outputs(output, exact, bounds);
        EXPECT_EQ(!comparison.first_outside.has_value(), c.passes);
        EXPECT_EQ(comparison.not_correctly_rounded.size(), c.correctly_rounded ? 0u : 1u);
    }
}

// A real output of the kernel, with its reference: shape [2][3][5][4], key blocks
// of 2. The plan gives each of the six heads one tile, logical 1472 * h / 6.
struct KernelOutput {
    AttentionShape shape{2, 3, 5, 4};
    AttentionPlan plan = plan_attention(shape);
    AttentionInputs inputs = make_attention_inputs(shape, 11);
    std::vector<_Float16> output = std::vector<_Float16>(shape.tensor_elements());

    KernelOutput() {
        for (std::size_t head = 0; head < shape.head_count(); ++head) {
            flash_attention(inputs.head_slice(inputs.query, head),
                            inputs.head_slice(inputs.key, head),
                            inputs.head_slice(inputs.value, head), shape.head_dim, 2,
                            std::span(output).subspan(head * 20, 20));
        }
    }
    std::optional<std::string> judge() const {
        const auto refusal = judge_comparison(plan, compare_with_reference(inputs, 2, output));
        return refusal ? std::optional(refusal->line) : std::nullopt;
    }
};

TEST(JudgeComparison, PassesTheKernelsOutput) {
    const KernelOutput kernel;
    const AttentionComparison comparison = compare_with_reference(kernel.inputs, 2, kernel.output);
    EXPECT_EQ(judge_comparison(kernel.plan, comparison), std::nullopt);
    EXPECT_LT(comparison.largest_bound_ulps, 0.1);
    EXPECT_GT(comparison.decided, comparison.outputs * 9 / 10);
}

// Element 97 of a [2][3][5][4] tensor: batch 1, head 1, token 4, feature 1,
// computed on the tile of head 4, logical 981, as element 4 * 4 + 1 of the
// output rows, which start after keys, values (2 x 40 bytes) and 32 query rows
// (256 bytes): at 336 + 2 * 17 = 0x172.
TEST(JudgeComparison, RefusesALowestBitFlipAndATruncationNamingTheElementAndWhereItIs) {
    KernelOutput flipped;
    flipped.output[97] = bits_flipped(flipped.output[97], 1);
    const auto line = flipped.judge();
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->rfind("batch 1, head 1, token 4, feature 1, computed on tile 981 (physical "
                          "1003, row 15 column 41 lane 1) at address 0x172: output ",
                          0),
              0u)
        << *line;

    KernelOutput truncated;
    for (_Float16& value : truncated.output) {
        value = std::bit_cast<_Float16>(
            static_cast<std::uint16_t>(std::bit_cast<std::uint16_t>(value) & ~3u));
    }
    EXPECT_TRUE(truncated.judge().has_value());

    KernelOutput not_a_number;
    not_a_number.output[3] = half(std::nan(""));
    EXPECT_EQ(not_a_number.judge()->rfind("batch 0, head 0, token 0, feature 3, computed on tile "
                                          "0 (physical 0, row 0 column 0 lane 0) at address "
                                          "0x156: output nan",
                                          0),
              0u);
}

// 256 outputs whose exact value sits on a boundary, within every bound: each may
// be either neighbour, but 3 of 256 rounding away is more than 1/128. Outputs 150
// and 200 (tokens 37 and 50) belong to the second query block of 32 rows, on
// logical tile 736; output 150 is element 5 * 4 + 2 of its rows, which start at
// 2 x 512 + 32 x 8 = 0x500.
TEST(JudgeComparison, RefusesTooManyOutputsThatAreNotCorrectlyRoundedNamingTheTileOfMost) {
    const std::vector<double> exact(256, 1.0 + 0x1p-11);
    const std::vector<double> bounds(256, 0x1p-20);
    std::vector<_Float16> output(256, half(1.0));
    const AttentionPlan plan = plan_attention(AttentionShape{1, 1, 64, 4});
    EXPECT_EQ(judge_comparison(plan, compare_outputs(output, exact, bounds)), std::nullopt);
    for (const std::size_t i : {0u, 150u, 200u}) {
        output[i] = half(1.0 + 0x1p-10);
    }
    EXPECT_EQ(judge_comparison(plan, compare_outputs(output, exact, bounds)),
              (Refusal{"3 of 256 outputs not correctly rounded, more than the 2 allowed; 2 of "
                       "them, the most of any tile, computed on tile 736 (physical 32, row 0 "
                       "column 32 lane 0), the first at address 0x52c",
                       150}));
}

TEST(JudgeComparison, NamesTheOutputTheExactValueAndTheAllowedInterval) {
    const std::vector<double> exact{1.0 + 0x1p-13};
    const std::vector<double> bounds{0x1p-16};
    const std::vector<_Float16> output{half(1.0 + 0x1p-10)};
    EXPECT_EQ(
        judge_comparison(plan_attention(AttentionShape{1, 1, 1, 1}),
                         compare_outputs(output, exact, bounds)),
        (Refusal{
            "batch 0, head 0, token 0, feature 0, computed on tile 0 (physical 0, row 0 column "
            "0 lane 0) at address 0x44: output 1.000977 (0x3c01) is not the FP16 "
            "rounding of a value within the error bound 1.53e-05 of the exact 1.00012207 "
            "(0x3c00)",
            0}));
}

}  // namespace
}  // namespace ipu_attention
