/*
 * Checks the pieces that build graphs and then checks each catalogued graph's finished plan.
 * Reduction levels are replayed while the test tracks which tiles still hold a partial sum. Tile
 * permutations are checked to be fixed-point-free bijections with a matching inverse. Three
 * allocations are traced through per-tile arena cursors, and the codelets must split wherever a
 * shard breaks. For each catalogued plan, the test gathers the bytes written by inputs, codelet
 * outputs and exchange receivers on each physical tile, and requires the plan's expectations to
 * cover them without overlapping.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "graph_catalogue.hpp"
#include "graph_plan.hpp"
#include "graph_support.hpp"
#include "ipu_runner/byte_ranges.hpp"
#include "reduction_tree.hpp"
#include "segmented_graph_compiler.hpp"

namespace ipu_graph_runner {
namespace {

TEST(ReductionTree, EightWayTreeOverTheChipReachesTileZeroOnce) {
    // Each level groups the surviving leaders by 8, rounding up: 184 groups reduce to 23 leaders,
    // 23 to 3 and 3 to a single group led by tile 0.
    const auto levels = reduction_levels(c600_tile_count, 8);
    std::vector<std::size_t> sizes;
    for (const auto& level : levels) {
        sizes.push_back(level.size());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{184, 23, 3, 1}));
    EXPECT_EQ(levels.back().front().leader, 0);

    // Every tile but 0 sends exactly once, and only after it stopped leading.
    std::vector<int> sends(c600_tile_count, 0);
    // Holds the tiles that still own a partial result; a tile that sends while outside this set
    // would be sending twice or after its sum was taken.
    std::set<std::uint16_t> active;
    for (std::uint16_t tile = 0; tile < c600_tile_count; ++tile) {
        active.insert(tile);
    }
    for (const auto& level : levels) {
        std::set<std::uint16_t> leaders;
        for (const ReductionGroup& group : level) {
            ASSERT_TRUE(active.contains(group.leader));
            leaders.insert(group.leader);
            for (const std::uint16_t member : group.members) {
                ASSERT_TRUE(active.contains(member)) << member;
                ++sends[member];
            }
        }
        // Only the leaders carry a result into the next level, so members drop out here.
        active = leaders;
    }
    // Tile 0 leads the final group, so it receives the total and never sends.
    EXPECT_EQ(sends[0], 0);
    EXPECT_TRUE(std::all_of(sends.begin() + 1, sends.end(), [](int n) { return n == 1; }));
}

TEST(ReductionTree, UnevenRuns) {
    // Five tiles in pairs: level 0 pairs 0-1 and 2-3 and leaves 4 alone, level 1 pairs leaders 0
    // and 2 and again leaves 4 alone, and level 2 finally joins 4 to 0.
    const auto levels = reduction_levels(5, 2);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].back().leader, 4);
    EXPECT_TRUE(levels[0].back().members.empty());
    EXPECT_EQ(levels[1][0].members, std::vector<std::uint16_t>{2});
    EXPECT_EQ(levels[1][1].leader, 4);
    EXPECT_TRUE(levels[1][1].members.empty());
    EXPECT_EQ(levels[2][0].members, std::vector<std::uint16_t>{4});
}

// For each permutation, no tile may map to itself, the images must be distinct, and senders() must
// invert the mapping.
TEST(TilePermutation, GraphPermutationsMoveEveryTile) {
    for (const TilePermutation permutation :
         {TilePermutation{577, 331}, TilePermutation{1031, 97}}) {
        const auto senders = permutation.senders();
        std::set<std::uint16_t> images;
        for (std::uint16_t tile = 0; tile < c600_tile_count; ++tile) {
            images.insert(permutation(tile));
            EXPECT_NE(permutation(tile), tile);
            EXPECT_EQ(senders[permutation(tile)], tile);
        }
        EXPECT_EQ(images.size(), c600_tile_count);
    }
}

using Piece = std::tuple<std::uint16_t, std::uint32_t, std::uint32_t, std::uint32_t>;

// Flattened to tuples so a whole list compares in one EXPECT_EQ and prints readably on failure.
std::vector<Piece> pieces_of(const Tensor& tensor) {
    std::vector<Piece> pieces;
    for (const TensorPiece& p : tensor.pieces) {
        pieces.emplace_back(p.tile, p.address, p.first_element, p.elements);
    }
    return pieces;
}

// Each tile keeps its own cursor through the same arenas: a takes the first 7 words of the 10-word
// arena on tile 4 (up to 0x101c) and the first 6 on tile 9 (up to 0x1018).
TEST(SegmentedGraphCompiler, ShardsFillArenasInOrderAndCrossTheirBoundaries) {
    // Arenas of 10, 4 and 16 words; 13 words go 7 to tile 4 and 6 to tile 9.
    SegmentedGraphCompiler compiler({4, 9}, {{0x1000, 40}, {0x2000, 16}, {0x41000, 64}});
    const auto a = compiler.allocate("a", 13);
    const auto b = compiler.allocate("b", 13);
    const auto c = compiler.allocate("c", 13);
    ASSERT_TRUE(a.has_value() && b.has_value() && c.has_value());
    // (tile, address, first element, elements)
    EXPECT_EQ(pieces_of(*a), (std::vector<Piece>{{4, 0x1000, 0, 7}, {9, 0x1000, 7, 6}}));
    // Tile 4 has 3 words left at 0x101c, so b's elements 0-2 go there and elements 3-6 fill the
    // 4-word second arena; tile 9 fits 4 words at 0x1018 and puts its last 2 at 0x2000.
    EXPECT_EQ(pieces_of(*b),
              (std::vector<Piece>{
                  {4, 0x101c, 0, 3}, {4, 0x2000, 3, 4}, {9, 0x1018, 7, 4}, {9, 0x2000, 11, 2}}));
    // The first two arenas on tile 4 are full, so c starts the third arena; tile 9 uses the 2
    // words left at 0x2008 and then moves on to 0x41000.
    EXPECT_EQ(pieces_of(*c),
              (std::vector<Piece>{{4, 0x41000, 0, 7}, {9, 0x2008, 7, 2}, {9, 0x41000, 9, 4}}));

    // One codelet per run contiguous in all three: tile 4 splits at 3, tile 9 at
    // 9 and 11.
    const auto codelets = compiler.add(*a, *b, *c);
    std::vector<std::pair<std::uint16_t, std::uint64_t>> runs;
    for (const auto& codelet : codelets) {
        runs.emplace_back(codelet.tile, codelet.work);
    }
    // Pieces name logical tiles while codelets name physical ones, hence the conversion.
    const std::uint16_t four = physical_tile(4);
    const std::uint16_t nine = physical_tile(9);
    EXPECT_EQ(runs, (std::vector<std::pair<std::uint16_t, std::uint64_t>>{
                        {four, 3}, {four, 4}, {nine, 2}, {nine, 2}, {nine, 2}}));
    // codelets[3] is tile 9's run over elements 9-10: a sits at 0x1000 + 2*4 = 0x1008, b at 0x1018
    // + 2*4 = 0x1020, and c starts its 0x41000 piece; each range is 2 words, so 8 bytes.
    EXPECT_EQ(codelets[3].inputs, (std::vector<ipu_card::ByteRange>{{0x1008, 8}, {0x1020, 8}}));
    EXPECT_EQ(codelets[3].outputs, (std::vector<ipu_card::ByteRange>{{0x41000, 8}}));

    // The arenas cannot hold another 100 words, and the error carries the requested count.
    EXPECT_EQ(compiler.allocate("too big", 100).error(), ipu_exchange::ExchangeError::Count{100});
}

using TileRanges = std::map<std::uint16_t, std::vector<ipu_card::ByteRange>>;

// The ranges a plan's inputs and program write, by physical tile.
TileRanges written_ranges(const GraphPlan& plan) {
    // Plan inputs use logical tiles and need physical_tile; codelets and exchange receivers
    // already name physical tiles. Each receiver gets the full transfer length.
    TileRanges written;
    for (const ipu_runner::TileExpectation& input : plan.inputs) {
        written[physical_tile(input.tile)].push_back(
            {input.address, static_cast<std::uint32_t>(input.bytes.size())});
    }
    for (const ipu_card::Superstep& step : plan.program.supersteps) {
        for (const ipu_card::Codelet& codelet : step.compute) {
            auto& ranges = written[codelet.tile];
            ranges.insert(ranges.end(), codelet.outputs.begin(), codelet.outputs.end());
        }
        for (const ipu_exchange::TimedTransfer& timed : step.exchange.transfers()) {
            for (const ipu_exchange::ExchangeReceiver& receiver : timed.transfer.receivers) {
                written[receiver.tile].push_back({receiver.address, timed.transfer.length});
            }
        }
    }
    return written;
}

// The run reads back and watches around the expectations only, so they must
// cover every byte the graph writes, each byte once.
TEST(Graphs, EveryGraphCompilesAndExpectsEveryByteItWritesOnce) {
    // If a plan fails to build, the test stops there and prints the build error.
    for (const GraphEntry& graph : graph_catalogue()) {
        const auto plan = graph.build();
        ASSERT_TRUE(plan.has_value()) << graph.name << ": " << plan.error().debug();
        EXPECT_FALSE(plan->program.supersteps.empty()) << graph.name;
        TileRanges expected;
        for (const ipu_runner::TileExpectation& e : plan->expectations) {
            expected[physical_tile(e.tile)].push_back(
                {e.address, static_cast<std::uint32_t>(e.bytes.size())});
        }
        // If merging a tile's ranges loses bytes, two expectations overlap.
        for (const auto& [tile, ranges] : expected) {
            EXPECT_EQ(ipu_runner::total_bytes(ipu_runner::merged_ranges(ranges)),
                      ipu_runner::total_bytes(ranges))
                << graph.name << ": expectations overlap on physical tile " << tile;
        }
        // expected[tile] creates an empty entry for a tile with no expectations, so any write to
        // that tile counts as outside.
        for (const auto& [tile, ranges] : written_ranges(*plan)) {
            EXPECT_TRUE(ipu_runner::ranges_without(ranges, expected[tile]).empty())
                << graph.name << ": physical tile " << tile
                << " is written outside the expectations";
        }
    }
}

}  // namespace
}  // namespace ipu_graph_runner
