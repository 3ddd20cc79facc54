#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

#include "ipu_card/step_record.hpp"
#include "ipu_package/profile_report.hpp"

namespace ipu_gemm {

// The recorded steps of one tile, named by its physical number.
struct TileSteps {
    std::uint16_t physical_tile;
    std::span<const ipu_card::StepRecord> steps;
};

// Metadata a runner adds to one recorded step of a physical tile, after the
// device's own entries (for example the peer tiles of an exchange).
using StepAnnotator = std::function<std::vector<ipu_package::ProfileMetadata>(
    std::uint16_t physical_tile, const ipu_card::StepRecord& step)>;

// The profile report of a run: one tile profile per entry of `tiles`, in that
// order, each with one sample per recorded step (kind, cycles, operation, kernel,
// indices and metadata carried over unchanged, then what `annotate` adds, if
// given). Fails with a phrase when a cycle value does not fit the profile's
// 32-bit cycle fields.
std::expected<ipu_package::ProfileReport, std::string> build_profile(
    std::uint64_t clock_hz, std::span<const TileSteps> tiles, const StepAnnotator& annotate = {});

}  // namespace ipu_gemm
