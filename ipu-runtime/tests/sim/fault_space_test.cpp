/*
 * Checks the fault text grammar through parse_fault and fault_text. Preset names must parse to
 * their recorded canonical text, and fully narrowed faults must print back unchanged. Malformed
 * texts must be refused with a reason. The refused table sets out the grammar's rules: known sites
 * and kinds, bit ranges per site and kind, keys a fault needs or may not take, numeric ranges, and
 * the key=value form.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ipu_sim/fault.hpp"

namespace ipu_sim {
namespace {

TEST(FaultSpace, PresetsAreUniqueKebabCaseNamesOfValidFaults) {
    std::set<std::string_view> names;
    for (const FaultPreset& preset : fault_presets()) {
        // insert returns false in .second for a name already seen, catching duplicate presets.
        EXPECT_TRUE(names.insert(preset.name).second) << preset.name;
        // Only lowercase letters, digits and hyphens may appear in a preset name.
        EXPECT_EQ(preset.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"),
                  std::string_view::npos)
            << preset.name;
        // A preset name alone must parse, and the fault it gives must print as exactly the
        // preset's recorded text.
        const auto fault = parse_fault(preset.name);
        ASSERT_TRUE(fault.has_value()) << preset.name << ": " << fault.error();
        EXPECT_EQ(fault_text(*fault), preset.text) << preset.name;
    }
    // The count is pinned, so adding or removing a preset must also update this line.
    EXPECT_EQ(fault_presets().size(), 15u);
}

// The keys that narrow a fault down to one cell or one route value read back
// from the canonical text, in its order.
TEST(FaultSpace, OneCellAndOneRouteValueReadBackFromTheirText) {
    // Each text is already in canonical key order, so printing the parsed fault must reproduce it
    // byte for byte; 638975 is the largest address the refusals below allow.
    for (const std::string_view text : {"sram-storage:stuck-1,bit=3,tile=900,address=638975",
                                        "h2d-route:flip,bit=4,field=row,value=22",
                                        "d2h-route:stuck-1,bit=1,field=column,value=61"}) {
        const auto fault = parse_fault(text);
        ASSERT_TRUE(fault.has_value()) << text << ": " << fault.error();
        EXPECT_EQ(fault_text(*fault), text);
    }
    // Keys given out of canonical order still parse, and the address field holds the number as
    // given.
    EXPECT_EQ(parse_fault("sram-storage:stuck-0,address=7,bit=2,tile=5").value().address, 7u);
}

TEST(FaultSpace, MalformedFaultsAreRefusedWithTheReason) {
    // Each reason is matched as a prefix, so the error may go on after it; "one-in=04" shows that
    // a leading zero is refused even though 4 is in range.
    const std::pair<std::string_view, std::string_view> refused[] = {
        {"", "not a fault: neither"},
        {"no-such-fault", "not a fault: neither"},
        {"cosmic-ray:flip,bit=1", "unknown site \"cosmic-ray\""},
        {"sync:flip", "site sync has no kind \"flip\""},
        {"h2d-payload:flip", "h2d-payload:flip needs bit"},
        {"h2d-payload:drop,bit=3", "h2d-payload:drop takes no bit"},
        {"h2d-payload:flip,bit=32", "bit of h2d-payload:flip must be from 0 to 31"},
        {"compute-f16:flip,bit=16", "bit of compute-f16:flip must be from 0 to 15"},
        {"compute-f16:truncate,bit=11", "bit of compute-f16:truncate must be from 1 to 10"},
        {"sram-decode:stuck-0,bit=1", "bit of sram-decode:stuck-0 must be from 2 to 19"},
        {"h2d-route:flip,bit=1,field=lane", "bit of h2d-route:flip must be from 0 to 0"},
        {"h2d-route:flip,bit=1", "h2d-route:flip needs field"},
        {"h2d-route:flip,bit=1,field=aisle", "field must be row, column or lane"},
        {"exchange-timing:delay", "exchange-timing:delay needs cycles"},
        {"exchange-timing:delay,cycles=0", "cycles must be a decimal number from 1 to 65535"},
        {"h2d-payload:drop,tile=1472", "tile must be a decimal number from 0 to 1471"},
        {"profile-clock:drop,tile=3", "profile-clock:drop takes no tile"},
        {"h2d-payload:drop,one-in=0", "one-in must be a decimal number from 1 to 1048576"},
        {"h2d-payload:drop,one-in=04", "one-in must be a decimal number from 1 to 1048576"},
        {"h2d-payload:drop,seed=4", "seed needs one-in above 1"},
        {"h2d-payload:drop,one-in=2,one-in=4", "key one-in given twice"},
        {"h2d-payload:drop,colour=red", "unknown key \"colour\""},
        {"h2d-payload:drop,tile", "\"tile\" is not <key>=<value>"},
        {"sram-decode:flip,bit=3,address=4", "sram-decode:flip takes no address"},
        {"sram-storage:stuck-0,bit=3,address=638976",
         "address must be a decimal number from 0 to 638975"},
        {"h2d-payload:drop,value=3", "h2d-payload:drop takes no value"},
        {"h2d-route:flip,bit=0,field=lane,value=2", "value of field lane must be below 2"},
        {"h2d-route:flip,bit=0,field=row,value=32", "value of field row must be below 32"},
    };
    for (const auto& [text, reason] : refused) {
        const auto fault = parse_fault(text);
        // ASSERT ends the test at the first text that wrongly parses, since error() is only valid
        // on a failed result.
        ASSERT_FALSE(fault.has_value()) << text;
        EXPECT_TRUE(fault.error().starts_with(reason)) << text << ": " << fault.error();
    }
}

}  // namespace
}  // namespace ipu_sim
