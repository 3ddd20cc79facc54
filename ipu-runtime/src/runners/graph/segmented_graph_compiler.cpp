/*
 * Allocates word tensors over a fixed list of tiles that all share the same arena layout, and
 * turns an element-wise add of three such tensors into codelets. allocate advances one cursor per
 * tile, so each tensor allocated later on the same compiler starts where the previous one stopped
 * on that tile and never overlaps it. add walks the elements from 0, finds the piece of each
 * tensor that holds the current element, and emits one codelet for the longest run all three
 * pieces cover, on the tile of the sum's piece.
 */
#include "segmented_graph_compiler.hpp"

#include <algorithm>

#include "graph_support.hpp"

namespace ipu_graph_runner {
namespace {

// The piece of `tensor` holding `element`, which must exist.
const TensorPiece& piece_holding(const Tensor& tensor, std::uint32_t element) {
    return *std::find_if(tensor.pieces.begin(), tensor.pieces.end(), [element](const auto& p) {
        // The subtraction is only reached once element >= first_element holds, so it cannot wrap.
        return element >= p.first_element && element - p.first_element < p.elements;
    });
}

std::uint32_t address_of(const TensorPiece& piece, std::uint32_t element) {
    // Elements are 4-byte words: element 10 of a piece that starts at element 8 and address 0x1000
    // lies at 0x1008.
    return piece.address + (element - piece.first_element) * 4;
}

ipu_card::Codelet add_codelet(std::uint16_t tile, std::uint32_t left, std::uint32_t right,
                              std::uint32_t sum, std::uint32_t elements) {
    const std::uint32_t bytes = elements * 4;
    return {
        .kernel = "add_u32",
        .tile = physical_tile(tile),
        .inputs = {{left, bytes}, {right, bytes}},
        .outputs = {{sum, bytes}},
        .cost_class = ipu_card::CostClass::IntAdd,
        .work = elements,
        .body =
            [=](ipu_card::TileView& view) {
                auto values = view.read<std::uint32_t>(left, elements);
                const auto addends = view.read<std::uint32_t>(right, elements);
                for (std::size_t i = 0; i < values.size(); ++i) {
                    // Unsigned addition, so overflow wraps mod 2^32.
                    values[i] += addends[i];
                }
                view.write(sum, std::span<const std::uint32_t>(values));
            },
    };
}

}  // namespace

SegmentedGraphCompiler::SegmentedGraphCompiler(std::vector<std::uint16_t> tiles,
                                               std::vector<ipu_card::ByteRange> arenas)
    : tiles_(std::move(tiles)), arenas_(std::move(arenas)), cursors_(tiles_.size()) {}

std::expected<Tensor, ipu_exchange::ExchangeError> SegmentedGraphCompiler::allocate(
    std::string name, std::uint32_t elements) {
    Tensor tensor{std::move(name), elements, {}};
    const auto tile_count = static_cast<std::uint32_t>(tiles_.size());
    std::uint32_t next_element = 0;
    for (std::uint32_t t = 0; t < tile_count; ++t) {
        // With 5003 elements on 5 tiles, each tile gets 1000 and the first 3 get one more: 1001,
        // 1001, 1001, 1000, 1000.
        std::uint32_t left = elements / tile_count + (t < elements % tile_count ? 1 : 0);
        Cursor& cursor = cursors_[t];
        while (left > 0) {
            if (cursor.arena == arenas_.size()) {
                // The error carries the element count of the whole tensor, not of the shard that
                // did not fit.
                return std::unexpected(ipu_exchange::ExchangeError::Count{elements});
            }
            const ipu_card::ByteRange& arena = arenas_[cursor.arena];
            // Room in whole words; an arena of 0x1400 bytes holds 1280 words.
            const std::uint32_t room = (arena.length - cursor.used) / 4;
            const std::uint32_t taken = std::min(room, left);
            // taken is 0 only when the current arena is already full, and then no empty piece is
            // recorded.
            if (taken > 0) {
                tensor.pieces.push_back(
                    {tiles_[t], arena.address + cursor.used, next_element, taken});
                cursor.used += taken * 4;
                next_element += taken;
                left -= taken;
            }
            // The cursor moves on only when the arena is filled exactly, so a partly used arena
            // serves the next tensor. If tile 0 takes 1001 of arena 0's 1280 words, the next
            // tensor gets the remaining 279 there and then continues in arena 1.
            if (taken == room) {
                cursor = {cursor.arena + 1, 0};
            }
        }
    }
    return tensor;
}

std::vector<ipu_card::Codelet> SegmentedGraphCompiler::add(const Tensor& left, const Tensor& right,
                                                           const Tensor& sum) const {
    std::vector<ipu_card::Codelet> codelets;
    std::uint32_t element = 0;
    while (element < sum.elements) {
        const TensorPiece& l = piece_holding(left, element);
        const TensorPiece& r = piece_holding(right, element);
        const TensorPiece& s = piece_holding(sum, element);
        // The run ends at the nearest piece boundary of any of the three tensors, so each codelet
        // reads and writes one contiguous range per tensor.
        const std::uint32_t end =
            std::min({l.first_element + l.elements, r.first_element + r.elements,
                      s.first_element + s.elements});
        codelets.push_back(add_codelet(s.tile, address_of(l, element), address_of(r, element),
                                       address_of(s, element), end - element));
        // end is always past element, because every piece holding element ends after it, so the
        // loop always advances.
        element = end;
    }
    return codelets;
}

}  // namespace ipu_graph_runner
