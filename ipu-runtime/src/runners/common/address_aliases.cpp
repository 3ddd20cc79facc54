#include "ipu_runner/address_aliases.hpp"

#include <algorithm>

#include "ipu_exchange/c600_sram.hpp"
#include "ipu_runner/byte_ranges.hpp"

namespace ipu_runner {
namespace {

constexpr std::uint64_t sram_end = ipu_exchange::c600_tile_sram_bytes;

// The image of [begin, end) with bit `bit` of every address flipped, inside SRAM,
// as ranges: each aligned block of 2^bit bytes moves to its partner block whole.
void add_flipped(std::uint64_t begin, std::uint64_t end, unsigned bit,
                 std::vector<ipu_card::ByteRange>& out) {
    const std::uint64_t block = std::uint64_t{1} << bit;
    for (std::uint64_t start = begin; start < end;) {
        const std::uint64_t block_end = std::min(end, (start / block + 1) * block);
        const std::uint64_t image = start ^ block;
        if (image < sram_end) {
            const std::uint64_t image_end = std::min(image + (block_end - start), sram_end);
            out.push_back(
                {static_cast<std::uint32_t>(image), static_cast<std::uint32_t>(image_end - image)});
        }
        start = block_end;
    }
}

// The images of `range` under a flip of `bit` that leave it.
std::vector<ipu_card::ByteRange> flipped_images(const ipu_card::ByteRange& range, unsigned bit) {
    const std::uint64_t begin = range.address;
    const std::uint64_t end = begin + range.length;
    const std::uint64_t block = std::uint64_t{1} << bit;
    std::vector<ipu_card::ByteRange> images;
    // Only addresses within 2^bit of an end can leave [begin, end) when the bit
    // flips; the images of the rest lie inside it.
    if (end - begin <= 2 * block) {
        add_flipped(begin, end, bit, images);
    } else {
        add_flipped(begin, begin + block, bit, images);
        add_flipped(end - block, end, bit, images);
    }
    return images;
}

}  // namespace

std::vector<ipu_card::ByteRange> alias_ranges(std::span<const ipu_card::ByteRange> written) {
    const std::vector<ipu_card::ByteRange> holes =
        merged_ranges(std::vector<ipu_card::ByteRange>(written.begin(), written.end()));
    std::vector<ipu_card::ByteRange> probes;
    for (const ipu_card::ByteRange& range : written) {
        for (unsigned bit = lowest_alias_bit; bit <= highest_alias_bit; ++bit) {
            for (const ipu_card::ByteRange& run :
                 ranges_without(flipped_images(range, bit), holes)) {
                const std::uint32_t probe = std::min(run.length, alias_probe_bytes);
                probes.push_back({run.address, probe});
                probes.push_back({run.address + run.length - probe, probe});
            }
        }
    }
    return merged_ranges(std::move(probes));
}

}  // namespace ipu_runner
