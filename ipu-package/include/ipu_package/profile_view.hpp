#pragma once

#include <capnp/common.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>

#include "ipu_package/input_stream.hpp"
#include "ipu_package/package_error.hpp"
#include "ipu_package/profile.capnp.h"
#include "ipu_package/profile_report.hpp"

namespace capnp {
class SegmentArrayMessageReader;
}

namespace ipu_package {

class MessageWords;

// What the check of a profile has found in one sample: its kind is one of the four
// and its texts are UTF-8. The texts point into the message.
struct CheckedSample {
    ProfileStepKind kind = ProfileStepKind::Exchange;
    std::uint32_t start_cycle = 0;
    std::uint32_t end_cycle = 0;
    std::string_view operation;
    std::string_view kernel;
    std::uint32_t local_index = 0;
    std::uint32_t phase = 0;
    std::uint32_t epoch = 0;
};

// Sees a profile while ProfileView::open checks it, in one pass: the profile's clock
// rate, each tile entry in the profile's order, then that entry's samples in order,
// each followed by its step's metadata entries. What it is shown is only known to
// belong to a readable profile once open() has succeeded; when open() fails, it has
// seen the part before the fault and should discard what it made of it.
class ProfileVisitor {
  public:
    virtual ~ProfileVisitor() = default;

    // Before any tile, once the version is accepted.
    virtual void profile(std::uint64_t /*clock_hz*/) {}

    // A tile entry whose `sample_count` samples come next.
    virtual void tile(std::uint32_t physical_tile, std::size_t sample_count) = 0;

    // One sample of the last tile entry, once its kind and its step's operation and
    // kernel have passed the checks.
    virtual void sample(const CheckedSample& sample) = 0;

    // One metadata entry of the last sample's step, in order, once it has passed.
    virtual void metadata_entry(std::string_view /*name*/, std::string_view /*value*/) {}
};

// A profile message checked whole and then read in place: the Cap'n Proto readers
// of its root point into the file's mapped pages (or, for a source that cannot be
// mapped, into one buffer of the message's bytes), so nothing of the report is
// copied. For tools that only look at a profile. Move-only.
class ProfileView {
  public:
    // Reads one profile message from `input` and checks every field of it exactly as
    // ProfileReport::read does, with the same errors in the same order and the same
    // bound on the work; the stream is closed before this returns. Once it succeeds,
    // every text under root() is UTF-8 and every step kind is one of the four, and
    // traversing the message again costs what checking it did. Never throws.
    static std::expected<ProfileView, PackageError> open(InputStream input);

    // The same, showing `visitor` the profile as the check meets it (see
    // ProfileVisitor), so that a tool which needs no more than that reads the message
    // once. The texts shown point into the message, which the returned view keeps.
    static std::expected<ProfileView, PackageError> open(InputStream input,
                                                         ProfileVisitor& visitor);

    ProfileView(ProfileView&&) noexcept;
    ProfileView& operator=(ProfileView&&) noexcept;
    ~ProfileView();

    // The checked root, valid while this view lives.
    profile_capnp::Profile::Reader root() const { return root_; }

  private:
    ProfileView() = default;

    std::unique_ptr<MessageWords> words_;
    std::unique_ptr<capnp::SegmentArrayMessageReader> message_;
    profile_capnp::Profile::Reader root_;
};

}  // namespace ipu_package
