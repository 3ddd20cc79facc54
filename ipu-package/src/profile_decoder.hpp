#pragma once

#include <expected>

#include "ipu_package/package_error.hpp"
#include "ipu_package/profile_view.hpp"
#include "message_words.hpp"

namespace ipu_package {

// Checks the Profile message in `words` as ProfileReport::read does, showing
// `visitor` each tile entry and sample as they pass. Every field is visited once, the
// work is bounded by the message's size, and the first problem in document order is
// the error. Never throws.
std::expected<void, PackageError> check_message(const MessageWords& words, ProfileVisitor& visitor);

}  // namespace ipu_package
