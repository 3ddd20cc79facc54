#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <ipu_package/profile_view.hpp>
#include <memory>
#include <ostream>
#include <string_view>

namespace ipu_profile {

enum class TraceError {
    // The profile's clock rate is 0, so its cycles have no time to put on a timeline.
    UnknownClockRate,
};

// One sentence for people.
std::string_view describe(TraceError error);

// Writes a profile, as it is shown (by ProfileView::open while it checks the file),
// to `out` as a trace in Perfetto's own format (a stream of protobuf TracePackets,
// opened by the Perfetto UI): the device as process 1 named "IPU", each physical tile
// as its thread (its number as the thread id, named with its number, row and column),
// and each sample as a slice from its start to its end on that thread, its cycles
// turned into nanoseconds through the clock rate. A sample that overlaps one still
// open on its tile goes to a lane of the tile (a track beneath it) where it overlaps
// nothing. The slice is named after the operation (the kind when the operation is
// empty), has its kind as category and as correlation id ("compute cycles", which the
// Perfetto UI colours it by), and carries the kernel, the step's numbers, the sample's
// cycle counts and the metadata as arguments. Names, kinds, correlation ids and
// argument names are interned: written once, then referred to by number. Streams out
// sample by sample; what it wrote is worth keeping only when the check succeeds.
// Whether `out` took the bytes is for the caller to check.
class PerfettoTraceWriter final : public ipu_package::ProfileVisitor {
  public:
    explicit PerfettoTraceWriter(std::ostream& out);
    ~PerfettoTraceWriter() override;

    void profile(std::uint64_t clock_hz) override;
    void tile(std::uint32_t physical_tile, std::size_t sample_count) override;
    void sample(const ipu_package::CheckedSample& sample) override;
    void metadata_entry(std::string_view name, std::string_view value) override;

    // Writes out the rest, once everything has been shown. A profile whose clock rate
    // is 0 has no trace, and nothing of it was written.
    std::expected<void, TraceError> finish();

  private:
    class Packets;
    std::ostream& out_;
    std::unique_ptr<Packets> packets_;  // once the clock rate is known not to be 0
};

}  // namespace ipu_profile
