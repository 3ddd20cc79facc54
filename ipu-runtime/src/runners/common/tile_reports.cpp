/*
 * Runs one superstep in which each reporting codelet computes on its tile and sends its fixed-size
 * report into one shared host buffer, then copies that buffer out. Report i lands at offset i
 * times report_bytes, so the result is in the same order as `work`. The buffer is filled with the
 * host background first, so a slot that no tile sent keeps that background.
 */
#include "ipu_runner/tile_reports.hpp"

#include "ipu_runner/background.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_runner/tile_io.hpp"
#include "ipu_try/try.hpp"

namespace ipu_runner {

std::expected<std::vector<std::uint8_t>, RunnerFailure> gather_reports(
    ipu_card::Card& card, std::vector<ReportingCodelet> work, std::string_view operation,
    std::string_view what) {
    const auto buffer_bytes = static_cast<std::uint32_t>(work.size() * report_bytes);
    const ipu_card::HostBufferId buffer = card.create_host_buffer(buffer_bytes);
    fill_host_background(card.host_buffer(buffer));
    ipu_card::Superstep step{.operation = std::string(operation)};
    for (std::size_t i = 0; i < work.size(); ++i) {
        // Each send goes from the codelet's report address on its physical tile to the slot that
        // matches the codelet's index in `work`.
        step.host_sends.push_back({physical_tile(work[i].tile), work[i].report_address,
                                   report_bytes, buffer,
                                   static_cast<std::uint32_t>(i * report_bytes)});
        step.compute.push_back(std::move(work[i].codelet));
    }
    IPU_TRY(run_program(card, {{std::move(step)}}, what));
    const std::span<const std::uint8_t> reports = card.host_buffer(buffer);
    // A host buffer whose size differs from the one created fails the run rather than returning a
    // partial copy.
    if (reports.size() != buffer_bytes) {
        return std::unexpected(
            RunnerFailure(ExitStatus::failed,
                          "the card lost the host buffer of " + std::string(what) + "'s reports"));
    }
    return std::vector<std::uint8_t>(reports.begin(), reports.end());
}

}  // namespace ipu_runner
