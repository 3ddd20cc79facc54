#include "ipu_package/profile_view.hpp"

#include <capnp/serialize.h>

#include "capnp_failure.hpp"
#include "ipu_package/reader_options.hpp"
#include "ipu_try/try.hpp"
#include "message_words.hpp"
#include "profile_decoder.hpp"

namespace ipu_package {

ProfileView::ProfileView(ProfileView&&) noexcept = default;
ProfileView& ProfileView::operator=(ProfileView&&) noexcept = default;
ProfileView::~ProfileView() = default;

namespace {

// Looks at nothing: for a view that is only checked.
class IgnoringVisitor final : public ProfileVisitor {
  public:
    void tile(std::uint32_t, std::size_t) override {}
    void sample(const CheckedSample&) override {}
};

}  // namespace

std::expected<ProfileView, PackageError> ProfileView::open(InputStream input) {
    IgnoringVisitor nobody;
    return open(std::move(input), nobody);
}

std::expected<ProfileView, PackageError> ProfileView::open(InputStream input,
                                                           ProfileVisitor& visitor) {
    auto words = read_message_words(input);
    input.close();
    IPU_TRY(words);
    IPU_TRY(check_message(*words, visitor));
    ProfileView view;
    view.words_ = std::make_unique<MessageWords>(std::move(*words));
    try {
        // The check has traversed the whole message within its budget, so later
        // traversals of the same fields cost the same and need no budget of their own.
        view.message_ = std::make_unique<capnp::SegmentArrayMessageReader>(view.words_->segments(),
                                                                           capnp_reader_options());
        view.root_ = view.message_->getRoot<profile_capnp::Profile>();
    } catch (...) {
        return std::unexpected(current_capnp_failure());
    }
    return view;
}

}  // namespace ipu_package
