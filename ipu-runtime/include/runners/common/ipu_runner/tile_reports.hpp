#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "ipu_card/card.hpp"
#include "ipu_runner/runner_main.hpp"

namespace ipu_runner {

// Work that tiles do on their own and report on: each tile's codelet leaves a
// report of report_bytes at its report address, and the tile sends it to the host.
inline constexpr std::uint32_t report_bytes = 16;

struct ReportingCodelet {
    ipu_card::Codelet codelet;     // on the tile of `tile`
    std::uint16_t tile;            // logical
    std::uint32_t report_address;  // 16-byte aligned, inside the codelet's outputs
};

// Runs `work` as one superstep named `operation` (a refusal names `what` ran), in
// which every codelet runs and every tile then sends its report to one host buffer,
// and returns the reports in the order of `work`, report_bytes each. The buffer
// starts with its background, so that a report that never arrives cannot pass for
// one.
std::expected<std::vector<std::uint8_t>, RunnerFailure> gather_reports(
    ipu_card::Card& card, std::vector<ReportingCodelet> work, std::string_view operation,
    std::string_view what);

}  // namespace ipu_runner
