/*
 * Runs a device program under checks. From expected bytes and claims, CheckedRun plans per-tile
 * layouts and lays a background over each tile's background and written ranges. It then confirms
 * that host writes landed, and afterwards reads back every expected range and has each reporting
 * tile check its own background. run_checked_program fixes the order: establish, write inputs,
 * fence, check_landed, run the program, then verify. verify compares data before it launches the
 * background check. A mismatch becomes a RunnerFailure through first_difference, which is given
 * full expected and actual images. A bad background report is narrowed down by reading that
 * background back to the host.
 */
#include "ipu_runner/checked_run.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "ipu_runner/background.hpp"
#include "ipu_runner/byte_ranges.hpp"
#include "ipu_runner/first_difference.hpp"
#include "ipu_runner/mismatch_clues.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_runner/tile_place.hpp"
#include "ipu_runner/tile_reports.hpp"
#include "ipu_text/hex_text.hpp"
#include "ipu_try/try.hpp"

namespace ipu_runner {
namespace {

using ipu_card::ByteRange;

// Regenerates the background a tile must hold in `range`, from the same pattern the fill codelet
// used.
std::vector<std::uint8_t> background_of(std::uint16_t tile, const ByteRange& range) {
    std::vector<std::uint8_t> bytes(range.length);
    fill_background(tile, range.address, bytes);
    return bytes;
}

// D2H of `length` bytes of logical `tile` at `address`. The buffer starts as the
// complement of `unlike`, so that a read that leaves bytes as they were cannot
// pass.
std::expected<std::vector<std::uint8_t>, RunnerFailure> read_tile(
    ipu_card::Card& card, std::uint16_t tile, std::uint32_t address,
    std::span<const std::uint8_t> unlike) {
    // An expected 0x5a starts as 0xa5, so every byte a read leaves untouched differs from what it
    // must hold.
    std::vector<std::uint8_t> bytes(unlike.size());
    std::ranges::transform(unlike, bytes.begin(),
                           [](std::uint8_t byte) { return static_cast<std::uint8_t>(~byte); });
    if (const auto read = card.host_read(physical_tile(tile), address, bytes); !read) {
        return std::unexpected(RunnerFailure::device(
            "D2H read of " + tile_place(tile) + " at " + ipu_text::hex_text(address),
            read.error()));
    }
    return bytes;
}

// Ranges read back and compared, each with what it must hold and what it held.
struct Comparison {
    // The expected and actual bytes live in these buffers, and `ranges` refers to them; every
    // caller reserves the number of adds before the first add.
    std::vector<std::vector<std::uint8_t>> expected;
    std::vector<std::vector<std::uint8_t>> actual;
    std::vector<ComparedRange> ranges;

    void add(std::string_view check, std::uint16_t tile, std::uint32_t address,
             std::vector<std::uint8_t> must, std::vector<std::uint8_t> held) {
        expected.push_back(std::move(must));
        actual.push_back(std::move(held));
        ranges.push_back({check, tile, address, expected.back(), actual.back()});
    }

    bool all_agree() const {
        return std::ranges::all_of(ranges, [](const ComparedRange& range) {
            return std::ranges::equal(range.expected, range.actual);
        });
    }

    // The spans of `ranges` point into the buffers of `expected` and `actual`.
    void reserve(std::size_t count) {
        expected.reserve(count);
        actual.reserve(count);
        ranges.reserve(count);
    }
};

// What a failed check knows: every byte the run expects, data and background, and
// every byte it read.
CheckImages images_of(std::span<const TileExpectation> expectations,
                      std::span<const TileLayout> layouts, const Comparison& read) {
    // The expected image holds the data expectations plus every layout's background; the actual
    // image holds only what was read back.
    CheckImages images;
    for (const TileExpectation& expectation : expectations) {
        images.expected.add(expectation.tile, expectation.address, expectation.bytes);
    }
    for (const TileLayout& layout : layouts) {
        for (const ByteRange& range : layout.background) {
            images.expected.add(layout.tile, range.address, background_of(layout.tile, range));
        }
    }
    for (const ComparedRange& range : read.ranges) {
        images.actual.add(range.tile, range.address, {range.actual.begin(), range.actual.end()});
    }
    return images;
}

std::string report_text(std::span<const std::uint8_t> report) {
    std::string text;
    // Each four bytes are assembled least-significant first, so bytes 01 00 00 00 print as the hex
    // of 1; the words are separated by spaces.
    for (std::size_t word = 0; word < report.size(); word += 4) {
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            value |= std::uint32_t{report[word + k]} << (8 * k);
        }
        if (!text.empty()) {
            text += ' ';
        }
        text += ipu_text::hex_text(value);
    }
    return text;
}

// The failure of a tile whose background check did not report it intact: its
// background read back, and its first wrong byte named; `others` are the tiles
// after it whose reports were not intact either.
RunnerFailure background_failure(ipu_card::Card& card, const TileLayout& layout,
                                 std::span<const std::uint8_t> report,
                                 std::span<const std::uint16_t> others) {
    // The tile has written its report over the background at its report address.
    const std::vector<ByteRange> unreported = ranges_without(
        layout.background, std::array{ByteRange{*layout.report_address, report_bytes}});
    // Each part of the background is read into a buffer that starts as its complement, so a read
    // that leaves bytes as they were cannot pass.
    Comparison read;
    read.reserve(unreported.size());
    for (const ByteRange& range : unreported) {
        std::vector<std::uint8_t> background = background_of(layout.tile, range);
        auto bytes = read_tile(card, layout.tile, range.address, background);
        if (!bytes) {
            return bytes.error();
        }
        read.add(layout.background_name(range.address), layout.tile, range.address,
                 std::move(background), std::move(*bytes));
    }
    const std::string more = others.empty() ? "" : "; " + other_tiles_clue(others);
    // No program is passed, since this readback happens after the run.
    auto mismatch =
        first_difference(read.ranges, images_of({}, std::span(&layout, 1), read), card, nullptr);
    // The tile reported damage, yet the host sees its background intact, so the failure quotes the
    // raw report instead of a byte.
    if (!mismatch) {
        return RunnerFailure(ExitStatus::failed, "background check: " + tile_place(layout.tile) +
                                                     " reported " + report_text(report) +
                                                     ", though its background reads back intact" +
                                                     more);
    }
    // The check names the part of the background at the first wrong byte.
    mismatch->check = layout.background_name(mismatch->address);
    // The clue naming the other failing tiles rides along with the byte mismatch.
    mismatch->clue += more;
    return *mismatch;
}

}  // namespace

// layouts_ is built from expectations_ after the move, which relies on expectations_ being
// declared before layouts_, since members are initialised in declaration order.
CheckedRun::CheckedRun(std::vector<TileExpectation> expectations, std::vector<TileClaim> claims)
    : expectations_(std::move(expectations)), layouts_(plan_layout(expectations_, claims)) {}

DeviceStep CheckedRun::establish(ipu_card::Card& card) const {
    // The written bytes get the background too, so that a write that never lands
    // shows the background beneath it.
    ipu_card::Superstep step{.operation = "put the background in place"};
    for (const TileLayout& layout : layouts_) {
        std::vector<ByteRange> watched = layout.background;
        watched.insert(watched.end(), layout.written.begin(), layout.written.end());
        // Written ranges may overlap background ranges, so they are merged before becoming the
        // codelet's outputs.
        step.compute.push_back(background_fill(layout.tile, merged_ranges(std::move(watched))));
    }
    // With no layouts there is nothing to fill, and no program is run.
    if (step.compute.empty()) {
        return {};
    }
    const auto ran = run_program(card, {{std::move(step)}}, "the background fill");
    IPU_TRY(ran);
    return {};
}

// Returns the number of input bytes compared. Expectations are compared in full, and on a mismatch
// every one of them goes into the image given to first_difference.
std::expected<std::size_t, RunnerFailure> CheckedRun::check_landed(
    ipu_card::Card& card, std::span<const TileExpectation> inputs) const {
    Comparison read;
    read.reserve(inputs.size());
    std::size_t checked = 0;
    for (const TileExpectation& input : inputs) {
        auto bytes = read_tile(card, input.tile, input.address, input.bytes);
        IPU_TRY(bytes);
        read.add(input.check, input.tile, input.address, input.bytes, std::move(*bytes));
        checked += input.bytes.size();
    }
    if (!read.all_agree()) {
        return std::unexpected(
            *first_difference(read.ranges, images_of(inputs, layouts_, read), card, nullptr));
    }
    return checked;
}

std::expected<std::size_t, RunnerFailure> CheckedRun::verify(
    ipu_card::Card& card, const ipu_card::Program& program) const {
    Comparison read;
    read.reserve(expectations_.size());
    // Data expectations are compared first, and the background check runs only when all of them
    // agree.
    for (const TileExpectation& expectation : expectations_) {
        auto bytes = read_tile(card, expectation.tile, expectation.address, expectation.bytes);
        IPU_TRY(bytes);
        read.add(expectation.check, expectation.tile, expectation.address, expectation.bytes,
                 std::move(*bytes));
    }
    if (!read.all_agree()) {
        return std::unexpected(*first_difference(
            read.ranges, images_of(expectations_, layouts_, read), card, &program));
    }
    IPU_TRY(verify_background(card));
    // The count returned includes the background bytes, not only the data that was compared here.
    return checked_bytes();
}

DeviceStep CheckedRun::verify_background(ipu_card::Card& card) const {
    std::vector<const TileLayout*> reporting;
    std::vector<ReportingCodelet> checks;
    // Only layouts with a report address run a background check; `reporting` and `checks` stay
    // index-aligned so report i belongs to reporting[i].
    for (const TileLayout& layout : layouts_) {
        if (layout.report_address) {
            reporting.push_back(&layout);
            checks.push_back(
                {background_check(layout.tile, layout.background, *layout.report_address),
                 layout.tile, *layout.report_address});
        }
    }
    if (checks.empty()) {
        return {};
    }
    const auto reports =
        gather_reports(card, std::move(checks), "check the background", "the background check");
    IPU_TRY(reports);
    const auto report_of = [&](std::size_t i) {
        // The gathered reports are taken as report_bytes per tile, back to back, in the order of
        // `checks`.
        return std::span(*reports).subspan(i * report_bytes, report_bytes);
    };
    const auto intact = [&](std::size_t i) {
        return std::ranges::equal(report_of(i), intact_report(reporting[i]->tile));
    };
    // The first tile whose report is not intact is the one narrowed down, and every later
    // non-intact tile is only listed.
    for (std::size_t i = 0; i < reporting.size(); ++i) {
        if (intact(i)) {
            continue;
        }
        std::vector<std::uint16_t> others;
        for (std::size_t j = i + 1; j < reporting.size(); ++j) {
            if (!intact(j)) {
                others.push_back(reporting[j]->tile);
            }
        }
        return std::unexpected(background_failure(card, *reporting[i], report_of(i), others));
    }
    return {};
}

// Counts both the data expectations and every byte of background, so it equals what verify and the
// background check between them compared.
std::uint64_t CheckedRun::checked_bytes() const {
    std::uint64_t total = 0;
    for (const TileExpectation& expectation : expectations_) {
        total += expectation.bytes.size();
    }
    for (const TileLayout& layout : layouts_) {
        total += total_bytes(layout.background);
    }
    return total;
}

std::expected<RunTotals, RunnerFailure> run_checked_program(ipu_card::Card& card,
                                                            const CheckedRun& run,
                                                            std::span<const TileExpectation> inputs,
                                                            const ipu_card::Program& program,
                                                            std::string_view what) {
    IPU_TRY(run.establish(card));
    IPU_TRY(write_tiles(card, inputs));
    card.fence();
    IPU_TRY(run.check_landed(card, inputs));
    const auto cycles = run_program(card, program, what);
    IPU_TRY(cycles);
    const auto checked = run.verify(card, program);
    IPU_TRY(checked);
    // The cycle count is the program's own span, from its start cycle to its end cycle, not the
    // device total.
    return RunTotals{*checked, cycles->end_cycle - cycles->start_cycle};
}

}  // namespace ipu_runner
