#pragma once

#include <optional>
#include <span>
#include <string>

#include "gemm_matrices.hpp"
#include "gemm_plan.hpp"
#include "gemm_reference.hpp"
#include "ipu_runner/mismatch.hpp"

namespace ipu_gemm {

// Both references of one product (gemm_reference.hpp).
struct GemmReference {
    Matrix emulated;
    BoundedProduct bounded;
};

GemmReference make_gemm_reference(const GemmPlan& plan, const GemmInputs& inputs);

// Judges output block `at` of the device's product: `actual` holds its
// plan.block_bytes() bytes as they lie on its output tile from sum_address.
// First every element must lie within its error bound of the double-precision
// product (padding must be 0), then the whole block must equal the emulated FP32
// product bit for bit. Returns the first differing byte as a Mismatch named
// `check` (the bound check adds the element, its value, the exact value and the
// bound to the name), on the output tile at its address there; nothing when the
// block is right.
std::optional<ipu_runner::Mismatch> check_output_block(const GemmPlan& plan,
                                                       const GemmReference& reference,
                                                       BlockCoordinate at, const std::string& check,
                                                       std::span<const std::uint8_t> actual);

}  // namespace ipu_gemm
