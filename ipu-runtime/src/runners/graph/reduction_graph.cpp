#include <algorithm>

#include "graph_catalogue.hpp"
#include "graph_support.hpp"
#include "ipu_runner/pattern_codelet.hpp"
#include "ipu_try/try.hpp"
#include "reduction_tree.hpp"

namespace ipu_graph_runner {
namespace {

constexpr std::size_t fan_in = 8;
constexpr std::uint32_t words = 16;
constexpr std::uint32_t partial_bytes = words * 4;
constexpr std::uint32_t partial_address = 0x1000;
constexpr std::uint32_t staging_address = 0x1100;  // slot j at staging_address + j * partial_bytes
constexpr std::uint32_t contribution_stream = 21;

constexpr std::uint32_t slot_address(std::size_t slot) {
    return staging_address + static_cast<std::uint32_t>(slot) * partial_bytes;
}

std::vector<std::uint32_t> contribution(std::uint16_t tile) {
    return words_of(
        ipu_runner::pattern_bytes({contribution_stream, tile}, partial_address, partial_bytes));
}

// The leader adds the partials its members staged to its own.
ipu_card::Codelet sum_codelet(const ReductionGroup& group) {
    const auto members = static_cast<std::uint32_t>(group.members.size());
    return {
        .kernel = "sum_partials_u32",
        .tile = physical_tile(group.leader),
        .inputs = {{partial_address, partial_bytes}, {staging_address, members * partial_bytes}},
        .outputs = {{partial_address, partial_bytes}},
        .cost_class = ipu_card::CostClass::IntAdd,
        .work = std::uint64_t{words} * members,
        .body =
            [members](ipu_card::TileView& view) {
                auto partial = view.read<std::uint32_t>(partial_address, words);
                const auto staged = view.read<std::uint32_t>(staging_address, words * members);
                for (std::size_t i = 0; i < staged.size(); ++i) {
                    partial[i % words] += staged[i];
                }
                view.write(partial_address, std::span<const std::uint32_t>(partial));
            },
    };
}

std::expected<ipu_exchange::ExchangeSchedule, ipu_exchange::ExchangeError> level_exchange(
    const std::vector<ReductionGroup>& level) {
    std::vector<ipu_exchange::ExchangeTransfer> transfers;
    for (const ReductionGroup& group : level) {
        for (std::size_t slot = 0; slot < group.members.size(); ++slot) {
            transfers.push_back(transfer(group.members[slot], partial_address, partial_bytes,
                                         group.leader, slot_address(slot)));
        }
    }
    return ipu_exchange::ExchangeSchedule::compile(std::move(transfers));
}

// The first superstep: every tile computes its contribution into its partial.
ipu_card::Superstep contribution_step() {
    ipu_card::Superstep step{
        .operation = "reduce level 0", .compute = {}, .exchange = {}, .host_sends = {}};
    for (std::uint16_t tile = 0; tile < c600_tile_count; ++tile) {
        step.compute.push_back(ipu_runner::pattern_codelet(tile, {contribution_stream, tile},
                                                           {partial_address, partial_bytes}));
    }
    return step;
}

// Superstep `l` after the first: the leaders of tree level l - 1 add what their
// members staged.
ipu_card::Superstep sum_step(const std::vector<ReductionGroup>& groups, std::size_t l) {
    ipu_card::Superstep step{.operation = "reduce level " + std::to_string(l),
                             .compute = {},
                             .exchange = {},
                             .host_sends = {}};
    for (const ReductionGroup& group : groups) {
        if (!group.members.empty()) {
            step.compute.push_back(sum_codelet(group));
        }
    }
    return step;
}

// What every tile holds as the tree runs, worked out on the host, and when each
// piece was last written: 2l for the compute phase of superstep l, 2l + 1 for its
// exchange phase, so that the checks follow the data up the tree.
class ReductionReference {
  public:
    ReductionReference()
        : partial_(c600_tile_count),
          staged_(c600_tile_count),
          summed_at_(c600_tile_count, 0),
          staged_at_(c600_tile_count) {
        for (std::uint16_t tile = 0; tile < c600_tile_count; ++tile) {
            partial_[tile] = contribution(tile);
        }
    }

    // Superstep l's compute: the leaders of `groups` add their members' partials.
    void sum(const std::vector<ReductionGroup>& groups, std::size_t l) {
        for (const ReductionGroup& group : groups) {
            if (group.members.empty()) {
                continue;
            }
            summed_at_[group.leader] = 2 * l;
            for (const std::uint16_t member : group.members) {
                for (std::uint32_t i = 0; i < words; ++i) {
                    partial_[group.leader][i] += partial_[member][i];
                }
            }
        }
    }

    // Superstep l's exchange: the members of `groups` stage their partials in
    // their leader's slots.
    void stage(const std::vector<ReductionGroup>& groups, std::size_t l) {
        for (const ReductionGroup& group : groups) {
            auto& slots = staged_[group.leader];
            slots.resize(std::max(slots.size(), group.members.size()));
            staged_at_[group.leader].resize(slots.size());
            for (std::size_t slot = 0; slot < group.members.size(); ++slot) {
                slots[slot] = partial_[group.members[slot]];
                staged_at_[group.leader][slot] = 2 * l + 1;
            }
        }
    }

    // Every partial and every staging slot the run leaves, in the order the run
    // wrote them.
    std::vector<ipu_runner::TileExpectation> expectations() const {
        std::vector<std::pair<std::size_t, ipu_runner::TileExpectation>> made;
        for (std::uint16_t tile = 0; tile < c600_tile_count; ++tile) {
            made.push_back({summed_at_[tile],
                            {tile == 0 ? "reduced sum" : "partial sum", tile, partial_address,
                             bytes_of(partial_[tile])}});
            for (std::size_t slot = 0; slot < staged_[tile].size(); ++slot) {
                made.push_back(
                    {staged_at_[tile][slot],
                     {"staged partial", tile, slot_address(slot), bytes_of(staged_[tile][slot])}});
            }
        }
        std::ranges::stable_sort(made, {},
                                 &std::pair<std::size_t, ipu_runner::TileExpectation>::first);
        std::vector<ipu_runner::TileExpectation> in_order;
        for (auto& [when, expectation] : made) {
            in_order.push_back(std::move(expectation));
        }
        return in_order;
    }

  private:
    std::vector<std::vector<std::uint32_t>> partial_;
    // staged_[t][j]: the words in slot j of tile t's staging area.
    std::vector<std::vector<std::vector<std::uint32_t>>> staged_;
    std::vector<std::size_t> summed_at_;
    std::vector<std::vector<std::size_t>> staged_at_;
};

}  // namespace

// Every tile computes a vector of 16 words; an 8-way tree of exchange and add
// supersteps sums them into tile 0. Every tile's final partial is checked: the
// leaders' sums of their subtrees and the untouched contributions of the rest,
// and so is every leader's staging area, each slot holding what the member of the
// last level that used it sent.
GraphBuild reduction_graph() {
    const auto levels = reduction_levels(c600_tile_count, fan_in);
    GraphPlan plan;
    plan.description = "sum of " + std::to_string(c600_tile_count) + " vectors of " +
                       std::to_string(words) + " words in " + std::to_string(levels.size()) +
                       " levels of an 8-way tree";
    ReductionReference reference;
    for (std::size_t l = 0; l <= levels.size(); ++l) {
        ipu_card::Superstep step = l == 0 ? contribution_step() : sum_step(levels[l - 1], l);
        if (l > 0) {
            reference.sum(levels[l - 1], l);
        }
        if (l < levels.size()) {
            reference.stage(levels[l], l);
            auto exchange = level_exchange(levels[l]);
            IPU_TRY(exchange);
            step.exchange = std::move(*exchange);
        }
        plan.program.supersteps.push_back(std::move(step));
    }
    plan.expectations = reference.expectations();
    return plan;
}

}  // namespace ipu_graph_runner
