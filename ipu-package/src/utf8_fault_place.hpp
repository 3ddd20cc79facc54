#pragma once

#include <optional>

#include "ipu_package/package_error.hpp"
#include "ipu_package/profile.capnp.h"
#include "message_words.hpp"

namespace ipu_package {

// The first text of the profile under `root` that is not valid UTF-8, with its fault
// and where it lies (TextPlace), or nothing when every text is UTF-8. Texts are taken
// in the order in which the check reads them: tile entries in order, their samples in
// order, and of each sample's step the operation, the kernel, then each metadata
// entry's name and value. Meant for a profile whose check has just failed on such a
// text, so it reads nothing that the check did not read before it, and checks nothing
// else. `words` holds the message, for the fault's offset in it. Throws what the
// message library throws.
std::optional<Utf8Error> locate_utf8_fault(profile_capnp::Profile::Reader root,
                                           const MessageWords& words);

}  // namespace ipu_package
