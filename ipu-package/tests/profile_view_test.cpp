// The in-place view checks a profile exactly as the owned read does: whatever the
// bytes, opening a view fails with the read's error, or succeeds where the read
// does with a root whose fields are the report's.
#include <gtest/gtest.h>

#include "ipu_package/ipu_package.hpp"
#include "support/hand_made_words.hpp"
#include "support/printing.hpp"
#include "support/profile_fixtures.hpp"
#include "support/report_recorder.hpp"

namespace ipu_package {
namespace {

using namespace hand_made;

// Copies exactly size() bytes from the reader, so the string holds the stored text without its
// terminating NUL.
std::string text_of(capnp::Text::Reader text) {
    return {text.begin(), text.size()};
}

// The report that the view's root holds, built through the view's own accessors.
ProfileReport report_of(const ProfileView& view) {
    // This is only reached with a view that opened, because through_view returns the error first.
    ProfileReport report{.clock_hz = view.root().getClockHz(), .tiles = {}};
    for (const auto tile : view.root().getTiles()) {
        TileProfile& into = report.tiles.emplace_back();
        into.physical_tile = tile.getPhysicalTile();
        for (const auto sample : tile.getSamples()) {
            const auto step = sample.getStep();
            CycleSample& kept = into.samples.emplace_back();
            // Built by position, so the order here must follow ProfileStep's member order.
            // Metadata starts empty and is filled by the loop below.
            kept.step = {step.getLocalIndex(),
                         step.getPhase(),
                         step.getEpoch(),
                         text_of(step.getOperation()),
                         static_cast<ProfileStepKind>(step.getKind()),
                         text_of(step.getKernel()),
                         {}};
            for (const auto entry : step.getMetadata()) {
                kept.step.metadata.push_back({text_of(entry.getName()), text_of(entry.getValue())});
            }
            kept.start_cycle = sample.getStartCycle();
            kept.end_cycle = sample.getEndCycle();
        }
    }
    return report;
}

// Gives the view the same expected type as ProfileReport::read, so one EXPECT_EQ compares the two.
// An opening error is passed through as it is.
std::expected<ProfileReport, PackageError> through_view(const std::string& bytes) {
    auto view = ProfileView::open(InputStream::from_bytes(bytes));
    if (!view) {
        return std::unexpected(view.error());
    }
    return report_of(*view);
}

// A report with one tile (physical tile 2) and one sample spanning cycles 0 to 1, so each case can
// plant a single fault in `step`.
ProfileReport with_step(ProfileStep step) {
    return {.clock_hz = 1, .tiles = {{.physical_tile = 2, .samples = {{std::move(step), 0, 1}}}}};
}

// Each case feeds the same bytes to the view and to the owned read, whether both should succeed or
// both fail. Hand-made frames reach limits the encoder cannot produce, such as a segment count
// announced in the first word.
TEST(ProfileView, EveryInputGivesTheOwnedReadsVerdict) {
    const std::string varied = fixtures::encoded(fixtures::varied_report());
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"varied", varied},
        {"several segments", fixtures::encoded(fixtures::synthetic_report(24, 150, 3), 2)},
        {"empty", ""},
        {"cut short", varied.substr(0, varied.size() - 8)},
        {"version 4", fixtures::encoded(fixtures::varied_report(), 4)},
        {"operation not UTF-8", fixtures::encoded(with_step({.operation = "ab\xff"}))},
        {"kind 4", fixtures::encoded(with_step({.kind = static_cast<ProfileStepKind>(4)}))},
        {"metadata value not UTF-8",
         fixtures::encoded(with_step({.metadata = {{"n", "v"}, {"m", "\xe2\x82"}}}))},
        {"kind before kernel",
         fixtures::encoded(with_step({.kind = static_cast<ProfileStepKind>(9), .kernel = "\xff"}))},
        {"announcing 512 segments", le32({511}) + std::string(4096, '\0')},
        {"root outside the segment", framed({{struct_pointer(100, 2, 1)}})},
        {"2^29 void tiles", framed({{struct_pointer(0, 2, 1), 1, 0,
                                     list_pointer(0, ElementSize::Void, (1u << 29) - 1)}})},
    };
    // SCOPED_TRACE names the case in any failure raised inside the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(through_view(c.bytes), ProfileReport::read(InputStream::from_bytes(c.bytes)));
    }
}

// The recorder rebuilds the visitor's calls into a report, and that report must equal the one that
// was encoded, field for field and in order.
TEST(ProfileView, VisitorSeesTheWholeProfileInOrder) {
    const ProfileReport varied = fixtures::varied_report();
    fixtures::ReportRecorder visitor;
    auto view = ProfileView::open(InputStream::from_bytes(fixtures::encoded(varied)), visitor);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(visitor.report(), varied);
}

}  // namespace
}  // namespace ipu_package
