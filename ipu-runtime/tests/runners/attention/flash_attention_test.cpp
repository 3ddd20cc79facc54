#include "flash_attention.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "attention_inputs.hpp"
#include "attention_reference.hpp"

namespace ipu_attention {
namespace {

std::vector<_Float16> filled(std::size_t count, auto value_of) {
    std::vector<_Float16> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = static_cast<_Float16>(value_of(i));
    }
    return values;
}

// Each output is the FP16 rounding of a value within the reference's error
// bound of the exact one.
void expect_within_bound(const std::vector<_Float16>& actual, const ReferenceAttention& reference) {
    ASSERT_EQ(actual.size(), reference.exact.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const double exact = reference.exact[i];
        const double bound = reference.bound[i];
        ASSERT_GE(actual[i], static_cast<_Float16>(exact - bound)) << "element " << i;
        ASSERT_LE(actual[i], static_cast<_Float16>(exact + bound)) << "element " << i;
    }
}

// Where a feature's values have one sign, the bound is under 1/8 FP16 ulp of the
// exact output, so that an output one ulp off fails.
void expect_tight(const ReferenceAttention& reference) {
    for (std::size_t i = 0; i < reference.exact.size(); ++i) {
        ASSERT_LT(reference.bound[i], std::ldexp(1.0, std::ilogb(reference.exact[i]) - 13))
            << "element " << i;
    }
}

TEST(FlashAttention, OnlineSoftmaxMatchesTheExactSoftmaxForAnyKeyBlocking) {
    const struct {
        std::uint32_t rows, keys, head_dim, key_block;
    } cases[] = {
        {1, 1, 1, 1},      // a single key: the output is its value
        {5, 13, 3, 4},     // ragged last block
        {2, 10, 4, 1},     // one key per block: the running maximum moves often
        {2, 10, 4, 1000},  // one block larger than the sequence
        {3, 64, 16, 64},   // exactly one full block
        {4, 65, 8, 64},    // a last block of one key
        {6, 197, 32, 64},  // the encoder sequence length
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.keys << " keys, dim "
                                        << c.head_dim << ", key block " << c.key_block);
        const AttentionInputs inputs =
            make_attention_inputs(AttentionShape{1, 1, c.keys, c.head_dim}, c.keys);
        const auto query = std::span(inputs.query).first(std::size_t{c.rows} * c.head_dim);
        std::vector<_Float16> output(query.size());
        flash_attention(query, inputs.key, inputs.value, c.head_dim, c.key_block, output);
        const ReferenceAttention reference =
            reference_attention(query, inputs.key, inputs.value, c.head_dim, c.key_block);
        expect_within_bound(output, reference);
        expect_tight(reference);
    }
}

// Values of both signs in every feature, drawn so that their weighted means
// nearly cancel: outputs far below the values in size, whose FP32 rounding
// errors scale with the values. The bound must still hold.
TEST(FlashAttention, CancellingValuesStayWithinTheBound) {
    constexpr std::uint32_t keys = 197;
    constexpr std::uint32_t head_dim = 16;
    const AttentionInputs inputs = make_attention_inputs(AttentionShape{1, 1, keys, head_dim}, 5);
    const auto values = filled(keys * head_dim, [&](std::size_t i) {
        const float size = std::fabs(static_cast<float>(inputs.value[i]));
        return (i / head_dim) % 2 == 0 ? size : -size;
    });
    std::vector<_Float16> output(inputs.query.size());
    flash_attention(inputs.query, inputs.key, values, head_dim, 64, output);
    const ReferenceAttention reference =
        reference_attention(inputs.query, inputs.key, values, head_dim, 64);
    expect_within_bound(output, reference);
    std::vector<double> mean_size(head_dim);
    for (std::size_t i = 0; i < values.size(); ++i) {
        mean_size[i % head_dim] += std::fabs(static_cast<double>(values[i])) / keys;
    }
    std::size_t cancelled = 0;
    for (std::size_t i = 0; i < output.size(); ++i) {
        cancelled += std::fabs(reference.exact[i]) < mean_size[i % head_dim] / 8 ? 1 : 0;
    }
    EXPECT_GT(cancelled, output.size() / 2) << "most outputs are far below their values";
}

// Scores up to 8 * 24 = 192 overflow exp() in FP32 unless each block subtracts
// the running maximum; rising scores move the maximum in every block, falling
// ones never after the first.
TEST(FlashAttention, LargeScoresStayFiniteWhicheverBlockHoldsTheMaximum) {
    constexpr std::uint32_t keys = 24;
    constexpr std::uint32_t head_dim = 16;
    const auto query = filled(head_dim, [](std::size_t) { return 4.0f; });
    const auto values = filled(
        keys * head_dim, [](std::size_t i) { return 0.5f + static_cast<float>(i % 7) * 0.125f; });
    for (const bool rising : {true, false}) {
        SCOPED_TRACE(rising ? "rising scores" : "falling scores");
        const auto key = filled(keys * head_dim, [&](std::size_t i) {
            const std::size_t j = i / head_dim;
            return 0.5f * static_cast<float>(rising ? j + 1 : keys - j);
        });
        std::vector<_Float16> output(head_dim);
        flash_attention(query, key, values, head_dim, 5, output);
        expect_within_bound(output, reference_attention(query, key, values, head_dim, 5));
    }
}

TEST(AttentionInputs, AreReproducibleFromTheSeedAndInRange) {
    const AttentionShape shape{2, 3, 5, 4};
    const AttentionInputs first = make_attention_inputs(shape, 42);
    const AttentionInputs again = make_attention_inputs(shape, 42);
    const AttentionInputs other = make_attention_inputs(shape, 43);
    ASSERT_EQ(first.query.size(), shape.tensor_elements());
    EXPECT_EQ(first.query, again.query);
    EXPECT_EQ(first.value, again.value);
    EXPECT_NE(first.key, other.key);
    for (std::size_t i = 0; i < first.query.size(); ++i) {
        ASSERT_LE(std::fabs(static_cast<float>(first.key[i])), 1.5f);
        // Each feature's values have the sign of its first one: no weighted mean cancels.
        const std::size_t feature = i % shape.head_dim;
        ASSERT_EQ(first.value[i] < 0, first.value[feature] < 0) << i;
    }
}

}  // namespace
}  // namespace ipu_attention
