#pragma once

#include <span>
#include <vector>

#include "ipu_card/codelet.hpp"

namespace ipu_runner {

// The address bits whose decoding the alias ranges watch: 2 (the lowest above a
// 32-bit word's bytes) to 19 (the highest an SRAM address has).
inline constexpr unsigned lowest_alias_bit = 2;
inline constexpr unsigned highest_alias_bit = 19;

// Bytes watched at each end of every run of aliases (two 32-bit words).
inline constexpr std::uint32_t alias_probe_bytes = 8;

// For the ranges `written` on one tile, the addresses that watch their aliases:
// flipping one address bit from lowest_alias_bit to highest_alias_bit moves each
// written range onto runs of addresses, and of every such run that lies in SRAM
// and outside the written bytes, its first and last alias_probe_bytes (all of a
// shorter run). Where a decoder got such a bit wrong, or an address wrapped at a
// power of two, a write would land on these addresses or a read would come from
// them. Given as a merged set (byte_ranges.hpp).
std::vector<ipu_card::ByteRange> alias_ranges(std::span<const ipu_card::ByteRange> written);

}  // namespace ipu_runner
