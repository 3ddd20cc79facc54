#pragma once

#include <cstdint>
#include <vector>

#include "ipu_card/codelet.hpp"

namespace ipu_host_runner {

// The ranges every tile under test carries down a run's path: first the range its
// settings ask for, then ranges of shapes the settings may not have, so that each
// capability meets them too:
// - sub-word ends: a start and a length that are not multiples of 4;
// - a range across 64 KiB (a multiple of 0x10000);
// - a range across 512 KiB, reaching SRAM address bit 19.
// Each shape takes its first candidate place whose range, with
// ipu_runner::guard_bytes on each side, stays clear of SRAM's ends and of the
// ranges placed before it; a shape with no such place is left out.
std::vector<ipu_card::ByteRange> transfer_ranges(std::uint32_t address, std::uint32_t bytes);

}  // namespace ipu_host_runner
