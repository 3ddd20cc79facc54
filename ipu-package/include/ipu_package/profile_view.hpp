#pragma once

#include <capnp/common.h>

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

// A text of a checked view, which is UTF-8.
inline std::string_view text_of(capnp::Text::Reader text) {
    return {text.begin(), text.size()};
}

// A step kind of a checked view, which is one of the four.
inline ProfileStepKind kind_of(profile_capnp::StepKind kind) {
    return static_cast<ProfileStepKind>(kind);
}

}  // namespace ipu_package
