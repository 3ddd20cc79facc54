/*
 * Checks check_output_block on output block C(1,1) of the emulated 17 x 17 product. An unchanged
 * copy of the block must pass. Each kind of float corruption must give a mismatch line that starts
 * with the expected text. RaggedBlock builds the plan, the reference and the block elements, and
 * judge() turns those elements into the bytes the checker reads.
 */
#include "gemm_result_check.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace ipu_gemm {
namespace {

// Output block C(1,1) of a 17 x 17 product (2 x 2 blocks of 9, the last one
// ragged), as its output tile holds it when the device computed it correctly.
struct RaggedBlock {
    // With blocks of 9, block row and column 1 cover indices 9 to 16. The ninth row and column of
    // the block (index 17) fall outside the matrix and are padding whose exact product is 0.
    GemmPlan plan = *plan_gemm(17);
    GemmReference reference = make_gemm_reference(plan, make_gemm_inputs(17, 3));
    BlockCoordinate at{1, 1};
    std::vector<float> elements = extract_block(reference.emulated, plan, at);

    // Returns the checker's mismatch line, or an empty string when the block is accepted, so every
    // test can compare plain strings.
    std::string judge() const {
        // The floats are copied in host byte order, the same bytes the output tile would hold for
        // them.
        std::vector<std::uint8_t> bytes(elements.size() * sizeof(float));
        std::memcpy(bytes.data(), elements.data(), bytes.size());
        const auto mismatch = check_output_block(plan, reference, at, "block C(1,1)", bytes);
        return mismatch ? mismatch->line() : "";
    }
};

// bits and with_bits round-trip a float through its raw pattern, so a case can flip or clear exact
// bits without changing anything else.
std::uint32_t bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

float with_bits(std::uint32_t value) {
    return std::bit_cast<float>(value);
}

TEST(CheckOutputBlock, AcceptsTheEmulatedProduct) {
    EXPECT_EQ(RaggedBlock{}.judge(), "");
}

// Block element 10 is (1,1) in the block, (10,10) in the matrix, at byte 40 of
// the block, which starts at 0x510 on the output tile of C(1,1), product (1,1,0):
// logical tile 1472 * 6 / 8 = 1104.
TEST(CheckOutputBlock, RefusesEveryCorruptionAtItsFirstWrongByte) {
    // Each case names a corruption and gives only the prefix its line must start with. Example:
    // e[8] is row 0, column 8 of the block, which is matrix element (9,17). That is padding, so
    // its error bound is 0 and even 0x1p-100 is refused.
    const struct {
        const char* name;
        std::function<void(std::vector<float>&)> corrupt;
        std::string line;
    } cases[] = {
        {"lowest significand bit flipped",
         [](std::vector<float>& e) { e[10] = with_bits(bits(e[10]) ^ 1u); },
         "block C(1,1): first mismatch at tile 1104 (physical 48, row 0 column 48 lane 0), address "
         "0x538: expected 0xb9, actual 0xb8 (bits 0x01)"},
        {"lowest significand bit cleared everywhere",
         [](std::vector<float>& e) {
             // Clearing the lowest bit of every element changes some elements and not others,
             // depending on the data, so the expected line pins only the start of the address.
             for (float& x : e) {
                 x = with_bits(bits(x) & ~1u);
             }
         },
         "block C(1,1): first mismatch at tile 1104 (physical 48, row 0 column 48 lane 0), address "
         "0x5"},
        {"four low significand bits cleared everywhere",
         [](std::vector<float>& e) {
             for (float& x : e) {
                 x = with_bits(bits(x) & ~0xfu);
             }
         },
         "block C(1,1), element (11,15): 5.35557556 is 6.205e-06 from the exact product "
         "5.35558177, more than its FP32 error bound 5.751e-06: first mismatch at tile 1104 "
         "(physical 48, row 0 column 48 lane 0), address 0x570: expected 0xed, actual 0xe0 (bits "
         "0x0d)"},
        {"exponent bit flipped",
         [](std::vector<float>& e) { e[10] = with_bits(bits(e[10]) ^ 0x40000000u); },
         "block C(1,1), element (10,10): "},
        {"padding not zero", [](std::vector<float>& e) { e[8] = 0x1p-100f; },
         "block C(1,1), element (9,17): 7.88860905e-31 is 7.889e-31 from the exact product 0, "
         "more than its FP32 error bound 0.000e+00: first mismatch at tile 1104 (physical 48, row "
         "0 column 48 lane 0), "
         "address 0x532: expected 0x00, actual 0x80 (bits 0x80)"},
        {"NaN", [](std::vector<float>& e) { e[0] = std::nanf(""); },
         "block C(1,1), element (9,9): nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RaggedBlock block;
        c.corrupt(block.elements);
        const std::string line = block.judge();
        // rfind(prefix, 0) == 0 holds only when the line starts with the prefix, so the detail
        // after it may vary.
        EXPECT_EQ(line.rfind(c.line, 0), 0u) << line;
    }
}

}  // namespace
}  // namespace ipu_gemm
