/*
 * Tests check_profile by running the 17 x 17 GEMM program once on the simulator. That run yields
 * its profile, plus an expectation built from the program, the run and each tile's cycle totals.
 * Each case then corrupts a copy in one field and must get a line naming the tile, the sample, its
 * phase and the field. pristine() keeps the run in a function-local static, so only the first
 * caller pays for the simulation.
 */
#include "profile_check.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "cycle_profile.hpp"
#include "gemm_plan.hpp"
#include "gemm_program.hpp"
#include "ipu_exchange/topology.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_sim/device.hpp"

namespace ipu_gemm {
namespace {

using ipu_package::ProfileReport;
using ipu_package::ProfileStepKind;

// The profile and expectation of one real run of the 17 x 17 GEMM program (2 x 2
// x 2 products on logical tiles 0, 184, 368, ..., 1288; memory left unwritten,
// which only changes the numbers the codelets compute).
struct ProfiledRun {
    // Copies of ProfiledRun share this program through the shared_ptr, so copying the run keeps
    // the program the expectation refers to alive.
    std::shared_ptr<const ipu_card::Program> program;  // the expectation's kernels live here
    ProfileReport report;
    ProfileExpectation expected;

    // The steps are gathered in logical order, the order the report lists tiles in, while the
    // totals are indexed by physical tile number.
    ProfiledRun() {
        const GemmPlan plan = *plan_gemm(17);
        ipu_sim::Device device;
        program = std::make_shared<const ipu_card::Program>(
            *build_gemm_program(plan, device.create_host_buffer(4096)));
        const auto run = device.run(*program);
        std::vector<TileSteps> tiles;
        for (std::uint16_t logical = 0; logical < ipu_exchange::c600_tile_count; ++logical) {
            const std::uint16_t physical = ipu_runner::physical_tile(logical);
            tiles.push_back(TileSteps{physical, device.steps(physical)});
        }
        // The report uses the card's clock constant, so the clock cases below alter only the
        // report and not the expectation.
        report = *build_profile(ipu_card::c600_clock_hz, tiles);
        std::vector<ipu_card::TileCycles> totals;
        for (std::uint16_t physical = 0; physical < ipu_exchange::c600_tile_count; ++physical) {
            totals.push_back(device.tile_cycles(physical));
        }
        expected = expect_profile(*program, *run, std::move(totals));
    }

    // Returns a reference, so corruptions edit the report in place.
    std::vector<ipu_package::CycleSample>& samples(std::uint16_t logical) {
        return report.tiles[logical].samples;
    }
    // The index of the first sample of `kind` on a tile.
    std::size_t first(std::uint16_t logical, ProfileStepKind kind) {
        const auto& all = samples(logical);
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].step.kind == kind) {
                return i;
            }
        }
        ADD_FAILURE() << "tile " << logical << " has no sample of that kind";
        return 0;
    }
};

// The run is made once; each case corrupts a copy.
const ProfiledRun& pristine() {
    static const ProfiledRun run;
    return run;
}

TEST(CheckProfile, AcceptsTheProfileOfARun) {
    // nullopt means check_profile found no disagreement.
    EXPECT_EQ(check_profile(pristine().report, pristine().expected), std::nullopt);
}

// Logical tile 184 (physical 8) holds product (0,0,1); logical tile 1 (physical
// 2) holds none.
TEST(CheckProfile, RefusesEachDisagreementNamingTileSampleAndField) {
    // The totals are indexed by physical tile, so the logical numbers are converted first.
    // Example: a compute total of 381 with bit 11 set becomes 381 + 2048 = 2429.
    const std::uint16_t product_tile = ipu_runner::physical_tile(184);
    const std::uint16_t idle_tile = ipu_runner::physical_tile(1);
    const struct {
        const char* name;
        std::function<void(ProfiledRun&)> corrupt;
        std::string line;
    } cases[] = {
        {"clock with a stuck bit", [](ProfiledRun& r) { r.report.clock_hz |= 1u << 4; },
         "profile: clock_hz 1850000016, not the C600's 1850000000"},
        {"zero clock", [](ProfiledRun& r) { r.report.clock_hz = 0; }, "profile: clock_hz is 0"},
        {"last tile missing", [](ProfiledRun& r) { r.report.tiles.pop_back(); },
         "profile: tile 1471 (physical 63, row 0 column 61 lane 1) is missing"},
        {"tile listed twice", [](ProfiledRun& r) { r.report.tiles[5] = r.report.tiles[4]; },
         "profile: physical tile 128 listed twice, as entries 4 and 5"},
        {"sample filed under the wrong tile",
         [](ProfiledRun& r) {
             // Tile 1 has samples 0 to 7, so the moved compute sample becomes sample 8, past the
             // end of that tile's timeline.
             auto& from = r.samples(184);
             const auto moved =
                 from.begin() + static_cast<std::ptrdiff_t>(r.first(184, ProfileStepKind::Compute));
             r.samples(1).push_back(*moved);
             from.erase(moved);
         },
         "profile: tile 1 (physical 2, row 0 column 0 lane 1), sample 8 (phase 1): compute "
         "(gemm_block_product) from cycle 356 to 737 in phase 1, after the last step of the "
         "program's timeline"},
        {"sample dropped",
         [](ProfiledRun& r) {
             // After the erase the later samples shift down, and sample 3 is now the
             // synchronization that followed the compute.
             auto& s = r.samples(184);
             s.erase(s.begin() +
                     static_cast<std::ptrdiff_t>(r.first(184, ProfileStepKind::Compute)));
         },
         "profile: tile 184 (physical 8, row 0 column 8 lane 0), sample 3 (phase 1): kind "
         "synchronization, where the program's timeline has compute"},
        {"last sample dropped", [](ProfiledRun& r) { r.samples(1471).pop_back(); },
         "profile: tile 1471 (physical 63, row 0 column 61 lane 1): sample 7 is missing: the "
         "program's timeline has idle (idle) from cycle 1235 to 1416 in phase 2"},
        {"start and end swapped",
         [](ProfiledRun& r) {
             // Swapping makes start_cycle 737 where the timeline has 356, so the start is checked
             // before the end.
             auto& sample = r.samples(184)[r.first(184, ProfileStepKind::Compute)];
             std::swap(sample.start_cycle, sample.end_cycle);
         },
         "profile: tile 184 (physical 8, row 0 column 8 lane 0), sample 3 (phase 1): start_cycle "
         "737, where the program's timeline has 356"},
        {"compute relabelled as idle",
         [](ProfiledRun& r) {
             r.samples(184)[r.first(184, ProfileStepKind::Compute)].step.kind =
                 ProfileStepKind::Idle;
         },
         "profile: tile 184 (physical 8, row 0 column 8 lane 0), sample 3 (phase 1): kind idle, "
         "where the program's timeline has compute"},
        {"kernel of another codelet",
         [](ProfiledRun& r) {
             r.samples(184)[r.first(184, ProfileStepKind::Compute)].step.kernel = "gemm_zero";
         },
         "profile: tile 184 (physical 8, row 0 column 8 lane 0), sample 3 (phase 1): kernel "
         "gemm_zero, where the program's timeline has gemm_block_product"},
        {"phase with a stuck bit", [](ProfiledRun& r) { r.samples(1)[0].step.phase |= 1u << 2; },
         "profile: tile 1 (physical 2, row 0 column 0 lane 1), sample 0 (phase 4): phase 4, where "
         "the program's timeline has 0"},
        {"two samples numbered alike", [](ProfiledRun& r) { r.samples(1)[1].step.local_index = 0; },
         "profile: tile 1 (physical 2, row 0 column 0 lane 1), sample 1 (phase 0): local_index 0, "
         "where the program's timeline has 1"},
        {"whole tile shifted in time",
         [](ProfiledRun& r) {
             // Every duration stays the same, so only the absolute start, 8 instead of 0, shows
             // the shift.
             for (auto& sample : r.samples(1)) {
                 sample.start_cycle += 8;
                 sample.end_cycle += 8;
             }
         },
         "profile: tile 1 (physical 2, row 0 column 0 lane 1), sample 0 (phase 0): start_cycle 8, "
         "where the program's timeline has 0"},
        {"compute total with a stuck bit",
         [&](ProfiledRun& r) { r.expected.totals[product_tile].compute |= 1u << 11; },
         "profile: tile 184 (physical 8, row 0 column 8 lane 0): 381 cycles of kind compute, not "
         "the card's total 2429"},
        {"idle total of a tile without compute off by one",
         [&](ProfiledRun& r) { r.expected.totals[idle_tile].idle += 1; },
         "profile: tile 1 (physical 2, row 0 column 0 lane 1): 966 cycles of kind idle, not the "
         "card's total 967"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on a fresh copy, so corruptions never leak into later cases or into
        // pristine().
        ProfiledRun run = pristine();
        c.corrupt(run);
        const auto line = check_profile(run.report, run.expected);
        // ASSERT stops the case before the prefix check would dereference an empty optional.
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->rfind(c.line, 0), 0u) << *line;
    }
}

}  // namespace
}  // namespace ipu_gemm
