/*
 * Judges one output block of the device's product against both references from
 * make_gemm_reference. Every element is first tested against the double-precision product and its
 * error bound. Only if all pass are the block's bytes compared with the emulated FP32 product, so
 * a far-off value is reported with its numbers and a merely differently rounded one as a differing
 * byte. Failures are Mismatches on the block's output tile, at an address under sum_address.
 */
#include "gemm_result_check.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace ipu_gemm {
namespace {

// memcpy reads the float without needing the span to be aligned.
float element_at(std::span<const std::uint8_t> bytes, std::size_t index) {
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + index * sizeof(float), sizeof(float));
    return value;
}

std::string out_of_bound(const std::string& check, std::size_t row, std::size_t column,
                         float actual, double exact, double bound) {
    char text[256];
    std::snprintf(text, sizeof text,
                  ", element (%zu,%zu): %.9g is %.3e from the exact product %.9g, more than "
                  "its FP32 error bound %.3e",
                  row, column, static_cast<double>(actual), std::fabs(actual - exact), exact,
                  bound);
    return check + text;
}

// The first element of the block outside its bound, as a mismatch of its bytes
// against the correctly rounded exact value.
std::optional<ipu_runner::Mismatch> check_error_bound(const GemmPlan& plan,
                                                      const BoundedProduct& bounded,
                                                      BlockCoordinate at, const std::string& check,
                                                      std::span<const std::uint8_t> actual) {
    const std::size_t n = plan.dimension;
    for (std::size_t r = 0; r < plan.block; ++r) {
        for (std::size_t c = 0; c < plan.block; ++c) {
            // Padding past the matrix edge gets exact value 0 and bound 0, so it passes only as +0
            // or -0.
            const std::size_t row = std::size_t{at.row} * plan.block + r;
            const std::size_t column = std::size_t{at.column} * plan.block + c;
            const bool inside = row < n && column < n;
            const double exact = inside ? bounded.product[row * n + column] : 0.0;
            const double bound = inside ? bounded.bound[row * n + column] : 0.0;
            const std::size_t index = r * plan.block + c;
            const float value = element_at(actual, index);
            if (std::fabs(static_cast<double>(value) - exact) <= bound) {
                continue;
            }
            // These expected bytes are the exact product rounded once to FP32; they serve only to
            // point at the first differing byte.
            const float rounded = static_cast<float>(exact);
            std::array<std::uint8_t, sizeof(float)> expected{};
            std::memcpy(expected.data(), &rounded, sizeof rounded);
            const auto element = actual.subspan(index * sizeof(float), sizeof(float));
            std::size_t byte = 0;
            // Stops at the first differing byte but never past the last. Example: element 5 first
            // differing at byte 2 gives address sum_address + 22.
            while (byte + 1 < sizeof(float) && expected[byte] == element[byte]) {
                ++byte;
            }
            return ipu_runner::Mismatch{
                out_of_bound(check, row, column, value, exact, bound), plan.output_tile(at),
                plan.sum_address() + static_cast<std::uint32_t>(index * sizeof(float) + byte),
                expected[byte], element[byte]};
        }
    }
    return std::nullopt;
}

}  // namespace

GemmReference make_gemm_reference(const GemmPlan& plan, const GemmInputs& inputs) {
    return GemmReference{emulated_product(plan, inputs.a, inputs.b),
                         bounded_product(plan, inputs.a, inputs.b)};
}

std::optional<ipu_runner::Mismatch> check_output_block(const GemmPlan& plan,
                                                       const GemmReference& reference,
                                                       BlockCoordinate at, const std::string& check,
                                                       std::span<const std::uint8_t> actual) {
    if (auto outside = check_error_bound(plan, reference.bounded, at, check, actual)) {
        return outside;
    }
    // The reference block is cut with the same zero padding as the device block, so here the
    // padding must be +0 bit for bit.
    const auto expected = extract_block_bytes(reference.emulated, plan, at);
    return ipu_runner::first_mismatch(check, plan.output_tile(at), plan.sum_address(), expected,
                                      actual);
}

}  // namespace ipu_gemm
