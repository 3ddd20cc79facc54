/*
 * Checks check_cycle_accounts on a simulated device that has run a two-superstep program twice. A
 * sound device passes whether or not it records steps, and each injected profiling fault gives a
 * failure line naming the tile it hit. accounts_after_runs builds the device, adds a fault when
 * the text is not empty, runs the program, and returns the first disagreement line or an empty
 * string.
 */
#include "ipu_runner/cycle_accounts.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ipu_sim/device.hpp"

namespace ipu_runner {
namespace {

// Superstep 0 runs one codelet on tile 3, and superstep 1 runs codelets on tiles 5 and 700, so the
// accounts cover steps with different numbers of tiles.
ipu_card::Program two_supersteps() {
    const auto store = [](std::uint16_t tile) {
        // Each codelet stores the 32-bit value 7 at offset 0 of its 4-byte output, with 64 units
        // of Copy-class work.
        return ipu_card::Codelet{
            .kernel = "Store",
            .tile = tile,
            .outputs = {{0, 4}},
            .cost_class = ipu_card::CostClass::Copy,
            .work = 64,
            .body = [](ipu_card::TileView& view) { view.store<std::uint32_t>(0, 7); }};
    };
    return ipu_card::Program{{ipu_card::Superstep{.compute = {store(3)}},
                              ipu_card::Superstep{.compute = {store(5), store(700)}}}};
}

// The line of the first disagreement after two runs, or "" when the accounts agree.
std::string accounts_after_runs(std::string_view fault, bool record_steps = true) {
    // The sink drops each fault report, so injected faults print nothing.
    ipu_sim::DeviceConfig config{.fault_sink = [](std::string_view) {},
                                 .record_steps = record_steps};
    if (!fault.empty()) {
        config.fault = ipu_sim::parse_fault(fault).value();
    }
    ipu_sim::Device device(std::move(config));
    // The two runs make the device's totals span more than one run.
    for (int run = 0; run < 2; ++run) {
        EXPECT_TRUE(device.run(two_supersteps()).has_value());
    }
    const auto checked = check_cycle_accounts(device);
    return checked ? std::string() : checked.error().line;
}

TEST(CycleAccounts, ASoundCardAgreesWithItselfWithAndWithoutRecords) {
    EXPECT_EQ(accounts_after_runs(""), "");
    EXPECT_EQ(accounts_after_runs("", false), "");
}

TEST(CycleAccounts, FaultyCountersAndRecordsAreNamedByTile) {
    const std::pair<std::string_view, std::string_view> faults[] = {
        {"profile-counters:stuck-1,bit=33,tile=64",
         "cycle accounts: tile 2 (physical 64, row 1 column 0 lane 0): its cycle counters add up "
         "to "},
        {"profile-records:drop,tile=64",
         "cycle accounts: tile 2 (physical 64, row 1 column 0 lane 0): its steps end at cycle 0, "
         "the device's runs at "},
        {"profile-records:swap,tile=5", "(physical 5, row 0 column 5 lane 0): step "},
        {"profile-records:delay,cycles=3,tile=5",
         "(physical 5, row 0 column 5 lane 0): step 0 starts at cycle 3"},
        {"profile-records:misroute,tile=0",
         "cycle accounts: tile 0 (physical 0, row 0 column 0 lane 0): its steps end at"},
        {"profile-records:mislabel,tile=700",
         "(physical 700, row 10 column 60 lane 0): its steps add up to"},
    };
    // Each expected text is a fragment that may appear anywhere in the line, so the cases for
    // tiles 5 and 700 match without the leading words.
    for (const auto& [fault, line] : faults) {
        const std::string found = accounts_after_runs(fault);
        EXPECT_NE(found.find(line), std::string::npos) << fault << ": " << found;
    }
    // Counters alone are checked when no steps are recorded.
    EXPECT_NE(accounts_after_runs("profile-counters:stuck-1,bit=40", false), "");
}

}  // namespace
}  // namespace ipu_runner
