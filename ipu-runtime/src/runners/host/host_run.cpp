/*
 * Runs one host scenario on a card and checks its result. It fixes the expected bytes of every
 * holder tile up front, then lays the background and writes any H2D data. It creates and fills the
 * host buffer when tiles send to it, then compiles and runs the device program. Finally it
 * verifies the tiles and then the host buffer byte by byte. Each step returns early through
 * IPU_TRY on its first failure, so later steps may assume the earlier ones succeeded.
 */
#include "host_run.hpp"

#include "host_program.hpp"
#include "host_reference.hpp"
#include "host_settings.hpp"
#include "ipu_runner/background.hpp"
#include "ipu_runner/checked_run.hpp"
#include "ipu_runner/on_card.hpp"
#include "ipu_text/hex_text.hpp"
#include "ipu_try/try.hpp"

namespace ipu_host_runner {
namespace {

using ipu_runner::RunnerFailure;

// Bytes after the last range of the host buffer that no tile may write.
constexpr std::uint32_t host_buffer_guard_bytes = 64;

using Step = ipu_runner::DeviceStep;

// Step 1 of run_host_scenario.
Step write_inputs(const HostScenario& scenario, const ipu_runner::CheckedRun& run,
                  ipu_card::Card& card) {
    // A failed background setup ends the step before any data is written.
    if (auto step = run.establish(card); !step) {
        return step;
    }
    if (scenario.settings.source == HostSource::host_write) {
        for (const std::uint16_t tile : scenario.settings.tiles) {
            for (const ipu_card::ByteRange& range : scenario.ranges) {
                if (auto step =
                        ipu_runner::write_tile(card, tile, range.address, source_data(tile, range));
                    !step) {
                    return step;
                }
            }
        }
    }
    card.fence();
    return {};
}

// Walks the expected buffer with one running offset, in the same tile-then-range order
// expected_host_buffer used to concatenate it. For example, two tiles with ranges of 1024 and 258
// bytes put the second tile's first range at offset 1282.
Step check_host_buffer(const HostScenario& scenario, std::span<const std::uint8_t> actual) {
    const std::vector<std::uint8_t> expected = expected_host_buffer(scenario);
    const std::span<const std::uint16_t> tiles = scenario.final_tiles();
    std::size_t offset = 0;
    for (const std::uint16_t tile : tiles) {
        for (const ipu_card::ByteRange& range : scenario.ranges) {
            if (auto mismatch = ipu_runner::first_mismatch(
                    "host buffer range sent by the tile", tile, range.address,
                    std::span(expected).subspan(offset, range.length),
                    actual.subspan(offset, range.length))) {
                return std::unexpected(std::move(*mismatch));
            }
            offset += range.length;
        }
    }
    // Everything past the expected bytes is the guard and must still hold the background the
    // buffer was filled with. The background is regenerated at the full buffer size and compared
    // from expected.size() on.
    const ipu_card::ByteRange& last = scenario.ranges.back();
    std::vector<std::uint8_t> background(actual.size());
    ipu_runner::fill_host_background(background);
    if (auto mismatch = ipu_runner::first_mismatch(
            "host buffer guard after the last range (address past its data)", tiles.back(),
            last.address + last.length, std::span(background).subspan(expected.size()),
            actual.subspan(expected.size()))) {
        return std::unexpected(std::move(*mismatch));
    }
    return {};
}

std::string describe(const HostScenario& scenario) {
    const HostSettings& s = scenario.settings;
    std::string what = s.source == HostSource::host_write ? "H2D" : "initialized data";
    if (s.path == HostPath::relay) {
        what += ", D2D relay";
    } else if (s.path == HostPath::compute_relay) {
        what += ", compute, D2D relay, compute";
    }
    what += scenario.device_sends ? ", tile-initiated D2H and D2H" : " and D2H";
    return what + " of " + std::to_string(s.bytes) + " bytes at " + ipu_text::hex_text(s.address) +
           " on " + std::to_string(s.tiles.size()) + (s.tiles.size() == 1 ? " tile" : " tiles");
}

}  // namespace

ipu_runner::RunnerOutcome run_host_scenario(const HostScenario& scenario, ipu_card::Card& card) {
    // The expectations are fixed from the scenario before the card is touched. The same CheckedRun
    // lays the background now and verifies the tiles after the program.
    const ipu_runner::CheckedRun run(final_expectations(scenario));
    IPU_TRY(write_inputs(scenario, run, card));

    std::optional<ipu_card::HostBufferId> buffer;
    std::uint32_t buffer_bytes = 0;
    if (scenario.device_sends) {
        // The buffer holds every tile's ranges back to back plus the guard. For example, 2 tiles
        // of 1282 bytes each give 2564 + 64 = 2628 bytes.
        buffer_bytes =
            static_cast<std::uint32_t>(scenario.settings.tiles.size() * scenario.bytes_per_tile()) +
            host_buffer_guard_bytes;
        buffer = card.create_host_buffer(buffer_bytes);
        ipu_runner::fill_host_background(card.host_buffer(*buffer));
    }
    const auto program = build_host_program(scenario, buffer);
    if (!program) {
        return std::unexpected(
            RunnerFailure::device("compiling the relay exchange", program.error()));
    }
    // An empty program is not run at all, but the tiles are still verified below.
    if (!program->supersteps.empty()) {
        IPU_TRY(ipu_runner::run_program(card, *program, "the program"));
    }

    auto tiles_checked = run.verify(card, *program);
    IPU_TRY(tiles_checked);
    std::size_t checked = *tiles_checked;
    if (buffer) {
        const std::span<const std::uint8_t> actual = card.host_buffer(*buffer);
        // A size other than the one created is reported before comparing, because the offsets and
        // subspans in check_host_buffer assume the full size.
        if (actual.size() != buffer_bytes) {
            return std::unexpected(
                RunnerFailure(ipu_runner::ExitStatus::failed, "the card lost the host buffer"));
        }
        IPU_TRY(check_host_buffer(scenario, actual));
        // The count adds every host buffer byte, guard included, to the tile bytes already
        // checked.
        checked += actual.size();
    }
    return describe(scenario) + ": all " + std::to_string(checked) + " bytes checked matched; " +
           std::to_string(card.cycle()) + " card cycles";
}

ipu_runner::RunnerOutcome run_host_e2e() {
    auto settings = read_host_settings();
    IPU_TRY(settings);
    const HostScenario scenario = build_host_scenario(std::move(*settings));
    return ipu_runner::on_card(
        [&](ipu_card::Card& card) { return run_host_scenario(scenario, card); });
}

}  // namespace ipu_host_runner
