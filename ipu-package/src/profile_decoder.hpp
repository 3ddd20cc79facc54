#pragma once

#include <expected>

#include "ipu_package/package_error.hpp"
#include "ipu_package/profile_report.hpp"
#include "message_words.hpp"

namespace ipu_package {

// Decodes the Profile message in `words` into `into`, or, when `into` is null, only
// checks that it would decode, without keeping anything. Either way every field is
// visited once, the decoding work is bounded by the message's size, and the first
// problem in document order is the error, as ProfileReport::read documents.
// Never throws.
std::expected<void, PackageError> decode_message(const MessageWords& words, ProfileReport* into);

}  // namespace ipu_package
