#include "faulty_sram.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <vector>

#include "ipu_sim/fault.hpp"

namespace ipu_sim {
namespace {

BlockArena cells(TileMemory::block_bytes);

// The words of [address, address + size), each as its address and its offset and
// length in the access.
struct WordPiece {
    std::uint32_t address;
    std::size_t offset;
    std::size_t length;
};

std::vector<WordPiece> word_pieces(std::uint32_t address, std::size_t size) {
    std::vector<WordPiece> pieces;
    for (std::size_t offset = 0; offset < size;) {
        const auto at = static_cast<std::uint32_t>(address + offset);
        const std::size_t length = std::min<std::size_t>(4 - at % 4, size - offset);
        pieces.push_back({at, offset, length});
        offset += length;
    }
    return pieces;
}

bool inside(std::uint32_t address, std::size_t length) {
    return address < c600_tile_sram_bytes && length <= c600_tile_sram_bytes - address;
}

// However large an access, each of its words goes where the decoder sends a word
// alone: the faulty memory against a sound one written and read a word at a time
// through the same decoder, worked out here.
TEST(FaultySram, LargeAccessesMoveEachWordAsTheDecoderMovesAWordAlone) {
    using Decoder = std::function<std::uint32_t(std::uint32_t)>;
    const std::vector<std::pair<const char*, Decoder>> decoders{
        {"sram-decode:flip,bit=14", [](std::uint32_t a) { return a ^ (1u << 14); }},
        {"sram-decode:flip,bit=19", [](std::uint32_t a) { return a ^ (1u << 19); }},
        {"sram-decode:stuck-0,bit=17", [](std::uint32_t a) { return a & ~(1u << 17); }},
        {"sram-decode:stuck-1,bit=5", [](std::uint32_t a) { return a | (1u << 5); }},
        {"sram-decode:flip,bit=2", [](std::uint32_t a) { return a ^ (1u << 2); }},
    };
    // Unaligned at both ends, across blocks of every size, and up to the top.
    const std::vector<std::pair<std::uint32_t, std::size_t>> writes{
        {0x13FFE, 0x30003}, {0x97FF3, 0x4000}, {c600_tile_sram_bytes - 7, 7}};
    for (const auto& [text, decode] : decoders) {
        FaultInjector faults(parse_fault(text).value(), [](std::string_view) {});
        FaultySram sram(0, faults, cells, 5);
        TileMemory faulty(cells, 5, 0, &sram);
        TileMemory sound(cells, 5, 0);
        for (const auto& [address, size] : writes) {
            std::vector<std::uint8_t> data(size);
            std::iota(data.begin(), data.end(), static_cast<std::uint8_t>(address));
            faulty.write(address, data);
            for (const WordPiece& word : word_pieces(address, size)) {
                const std::uint32_t to = decode(word.address);
                if (inside(to, word.length)) {
                    sound.write(to, std::span(data).subspan(word.offset, word.length));
                }
            }
        }
        for (const auto& [address, size] : std::vector<std::pair<std::uint32_t, std::size_t>>{
                 {0, c600_tile_sram_bytes}, {0x97FF1, 0x400F}}) {
            std::vector<std::uint8_t> read(size);
            faulty.read(address, read);
            std::vector<std::uint8_t> expected(size, 0xFF);
            for (const WordPiece& word : word_pieces(address, size)) {
                const std::uint32_t from = decode(word.address);
                if (inside(from, word.length)) {
                    sound.read(from, std::span(expected).subspan(word.offset, word.length));
                }
            }
            const auto [differs, _] = std::mismatch(read.begin(), read.end(), expected.begin());
            EXPECT_EQ(differs, read.end()) << text << ": a read at " << address
                                           << " differs at offset " << (differs - read.begin());
        }
    }
}

}  // namespace
}  // namespace ipu_sim
