/*
 * Checks draw_faults. 5000 faults drawn from seed 2026 must cover every pair of site and kind the
 * simulator allows, and each must read back unchanged from its text. For one seed, a longer draw
 * begins with the shorter one, while another seed draws differently.
 */
#include "ipu_fault_coverage/fault_sample.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ipu_fault_coverage {
namespace {

TEST(FaultSample, DrawnFaultsReachEverySiteAndKindAndReadBackFromTheirText) {
    std::set<std::pair<ipu_sim::FaultSite, ipu_sim::FaultKind>> seen;
    for (const ipu_sim::FaultSpec& fault : draw_faults(5000, 2026)) {
        const std::string text = ipu_sim::fault_text(fault);
        const auto parsed = ipu_sim::parse_fault(text);
        ASSERT_TRUE(parsed.has_value()) << text << ": " << parsed.error();
        EXPECT_EQ(*parsed, fault) << text;
        seen.insert({fault.site, fault.kind});
    }
    // The number of allowed pairs is the sum, over sites, of the kinds each site takes.
    std::size_t pairs = 0;
    for (const ipu_sim::FaultSite site : ipu_sim::all_fault_sites()) {
        pairs += ipu_sim::kinds_of(site).size();
    }
    EXPECT_EQ(seen.size(), pairs);
}

TEST(FaultSample, TheSameSeedDrawsTheSameFaultsAndMoreOfThem) {
    const auto few = draw_faults(20, 7);
    const auto more = draw_faults(40, 7);
    // The first 20 of the 40 faults equal the 20 drawn alone.
    EXPECT_TRUE(std::equal(few.begin(), few.end(), more.begin()));
    EXPECT_NE(few, draw_faults(20, 8));
}

}  // namespace
}  // namespace ipu_fault_coverage
