#pragma once

#include <cstdint>

#include "ipu_card/codelet.hpp"
#include "ipu_runner/pattern.hpp"

namespace ipu_runner {

// A codelet "init_pattern" on logical tile `tile` that writes the pattern of
// `source` over `range` (the bytes pattern_bytes(source, range.address,
// range.length) gives), costed as a copy of range.length bytes.
ipu_card::Codelet pattern_codelet(std::uint16_t tile, PatternSource source,
                                  ipu_card::ByteRange range);

}  // namespace ipu_runner
