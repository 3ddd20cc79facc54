#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ipu_runner/runner_main.hpp"
#include "ipu_runner/tile_io.hpp"
#include "ipu_sim/device.hpp"

namespace ipu_runner {

// SRAM a run never wrote. The device allocates a tile's SRAM a page at a time
// (ipu_sim::sram_page_bytes) on the first write into the page, and says how much
// each tile holds (ipu_sim::Device::resident_bytes). A run that knows the pages it
// writes into on each tile can so tell that nothing else was written anywhere on
// the chip without reading it all, and read only the tiles that hold more, to say
// where.

// The SRAM pages that `ranges` touch, whole, as a merged set (byte_ranges.hpp).
std::vector<ipu_card::ByteRange> pages_of(std::span<const ipu_card::ByteRange> ranges);

// The bytes of the pages a run writes into on a logical tile.
using PageBytes = std::function<std::uint64_t(std::uint16_t logical)>;

// The first few logical tiles, in order, that hold more SRAM than `pages` gives
// for them; none when the whole device holds `total` bytes, the sum of `pages`
// over every tile.
std::vector<std::uint16_t> tiles_holding_more(const ipu_sim::Device& device, std::uint64_t total,
                                              const PageBytes& pages);

// A chunk of SRAM that a check read, and its bytes.
struct ReadChunk {
    ipu_card::ByteRange range;
    std::vector<std::uint8_t> bytes;
};

// The first chunk of `ranges` on logical `tile`, in order, that holds other bytes
// than never-written ones (ipu_sim::unwritten_sram_fill), read a chunk at a time;
// nothing when every byte reads as never written. Fails when the device refuses
// the read.
std::expected<std::optional<ReadChunk>, RunnerFailure> first_written_chunk(
    ipu_sim::Device& device, std::uint16_t tile, std::span<const ipu_card::ByteRange> ranges);

// The failure of a device that holds more SRAM than the run's pages, though every
// byte outside them reads as never written: "SRAM the run never wrote: tile 5
// (physical 69, ...) holds 8192 bytes of SRAM pages where the run wrote into 4096,
// though every byte outside them reads as never written", or with "the device" and
// the totals when no tile was found.
RunnerFailure pages_beyond_the_run(const ipu_sim::Device& device, std::uint64_t total,
                                   const PageBytes& pages,
                                   std::span<const std::uint16_t> holding_more);

// After a run that writes into SRAM from address 0 up on each tile: `used[t]`
// bytes on logical tile t, none on a tile past the end of `used`. No tile may
// hold a page past those bytes. The first byte of the first few tiles that hold
// more that reads as written fails as "SRAM the run never wrote" (mismatch.hpp);
// pages held all the same fail as pages_beyond_the_run() says.
DeviceStep check_nothing_past(ipu_sim::Device& device, std::span<const std::uint64_t> used);

}  // namespace ipu_runner
