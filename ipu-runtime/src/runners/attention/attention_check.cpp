/*
 * Checks a device's FP16 attention output against the double-precision reference and its error
 * bound, and turns a failing comparison into one report line. compare_with_reference gathers exact
 * values and bounds head by head for compare_outputs, whose record judge_comparison reads against
 * the plan to name the tile and address behind a failure.
 */
#include "attention_check.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "attention_reference.hpp"
#include "ipu_runner/tile_place.hpp"
#include "ipu_text/hex_text.hpp"

namespace ipu_attention {
namespace {

// Rounds once, to nearest with ties to even (the conversion from double never
// goes through FP32).
_Float16 rounded(double value) {
    return static_cast<_Float16>(value);
}

// The spacing of FP16 values around `value` (subnormal spacing below 2^-14).
double ulp(double value) {
    // ilogb gives the binary exponent and FP16 stores 10 mantissa bits, so the spacing is
    // 2^(e-10); for 1.5, e is 0 and the ulp is 2^-10. Clamping e at -14 gives 2^-24, also for an
    // exact 0.
    return std::ldexp(1.0, std::max(std::ilogb(std::fabs(value)), -14) - 10);
}

std::string bits(_Float16 value) {
    return ipu_text::hex_text(std::bit_cast<std::uint16_t>(value), 4);
}

std::string number(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::size_t allowed_not_correctly_rounded(std::size_t outputs) {
    // Integer division rounds down: 32768 outputs allow 256, and fewer than 128 allow none.
    return outputs / allowed_share_not_correctly_rounded;
}

std::string element_name(const AttentionShape& shape, std::size_t index) {
    // With head_dim 64 and sequence 128, index 8300 is feature 8300 % 64 = 44 and token 8300 / 64
    // % 128 = 1.
    const std::size_t feature = index % shape.head_dim;
    const std::size_t token = index / shape.head_dim % shape.sequence;
    return describe_head(shape, index / shape.head_elements()) + ", token " +
           std::to_string(token) + ", feature " + std::to_string(feature);
}

std::string computed_at(const TilePlace& place) {
    return "computed on " + ipu_runner::tile_place(place.tile) + " at address " +
           ipu_text::hex_text(place.address);
}

// The tile that computed the most of `outputs` (of tiles with equally many, the
// first to reach that many), with its first output, where that lies, and how
// many it computed.
struct BusiestTile {
    std::size_t first_output;
    TilePlace first;
    std::size_t count;
};

// Needs at least one output, which judge_comparison guarantees by calling it only when more are
// wrong than allowed. busiest is replaced only on a strictly larger count, so ties go to the tile
// that got there first; each entry keeps the output that created it, its first since indices
// ascend.
BusiestTile busiest_tile(const AttentionPlan& plan, std::span<const std::size_t> outputs) {
    std::map<std::uint16_t, BusiestTile> tiles;
    std::optional<BusiestTile> busiest;
    for (const std::size_t index : outputs) {
        const TilePlace place = plan.output_place(index);
        BusiestTile& tile =
            tiles.try_emplace(place.tile, BusiestTile{index, place, 0}).first->second;
        ++tile.count;
        if (!busiest || tile.count > busiest->count) {
            busiest = tile;
        }
    }
    return *busiest;
}

}  // namespace

AttentionComparison compare_outputs(std::span<const _Float16> output, std::span<const double> exact,
                                    std::span<const double> bound) {
    AttentionComparison comparison;
    comparison.outputs = output.size();
    for (std::size_t i = 0; i < output.size(); ++i) {
        // The ends of the bound are rounded separately; an output passes when it lies between them
        // inclusive.
        const _Float16 low = rounded(exact[i] - bound[i]);
        const _Float16 high = rounded(exact[i] + bound[i]);
        const _Float16 value = output[i];
        // Written as a negation so that a NaN output, for which both comparisons are false, counts
        // as outside; only the first such element is kept.
        if (!(low <= value && value <= high) && !comparison.first_outside) {
            comparison.first_outside = OutsideBound{i, value, exact[i], bound[i], low, high};
        }
        // Tested apart from the interval, so an element can be both outside and not correctly
        // rounded; indices go in ascending.
        if (value != rounded(exact[i])) {
            comparison.not_correctly_rounded.push_back(i);
        }
        comparison.decided += low == high ? 1 : 0;
        // A bound of 1e-4 around an exact 1.5, whose ulp is 2^-10 (about 9.77e-4), counts as about
        // 0.102 ulp.
        comparison.largest_bound_ulps =
            std::max(comparison.largest_bound_ulps, bound[i] / ulp(exact[i]));
    }
    return comparison;
}

AttentionComparison compare_with_reference(const AttentionInputs& inputs, std::uint32_t key_block,
                                           std::span<const _Float16> output) {
    const AttentionShape& shape = inputs.shape;
    std::vector<double> exact;
    std::vector<double> bound;
    exact.reserve(shape.tensor_elements());
    bound.reserve(shape.tensor_elements());
    // Concatenating head by head puts exact and bound in the order of the output tensor, which
    // head_slice cuts into consecutive runs of head_elements.
    for (std::size_t head = 0; head < shape.head_count(); ++head) {
        const ReferenceAttention reference = reference_attention(
            inputs.head_slice(inputs.query, head), inputs.head_slice(inputs.key, head),
            inputs.head_slice(inputs.value, head), shape.head_dim, key_block);
        exact.insert(exact.end(), reference.exact.begin(), reference.exact.end());
        bound.insert(bound.end(), reference.bound.begin(), reference.bound.end());
    }
    return compare_outputs(output, exact, bound);
}

// The divisor is raised to 1 so that an empty comparison reports 0.0% instead of dividing by zero.
std::string describe_comparison(const AttentionComparison& comparison) {
    return std::to_string(comparison.not_correctly_rounded.size()) + " of " +
           std::to_string(comparison.outputs) + " outputs not correctly rounded (at most " +
           std::to_string(allowed_not_correctly_rounded(comparison.outputs)) + "), bound at most " +
           number("%.3f", comparison.largest_bound_ulps) + " ulp, one-ulp errors fail on " +
           number("%.1f", 100.0 * static_cast<double>(comparison.decided) /
                              static_cast<double>(std::max<std::size_t>(comparison.outputs, 1))) +
           "%";
}

std::string describe_criterion() {
    return "outputs are the FP16 rounding of a value within the FP32 error bound of the exact "
           "attention, and at most 1/" +
           std::to_string(allowed_share_not_correctly_rounded) + " not correctly rounded";
}

std::optional<Refusal> judge_comparison(const AttentionPlan& plan,
                                        const AttentionComparison& comparison) {
    // An output outside its interval is reported ahead of any count of wrongly rounded outputs,
    // whatever that count.
    if (const auto& outside = comparison.first_outside) {
        const std::string allowed = outside->low == outside->high
                                        ? bits(outside->low)
                                        : bits(outside->low) + " to " + bits(outside->high);
        return Refusal{element_name(plan.shape, outside->index) + ", " +
                           computed_at(plan.output_place(outside->index)) + ": output " +
                           number("%.7g", static_cast<double>(outside->output)) + " (" +
                           bits(outside->output) +
                           ") is not the FP16 rounding of a value within the error " + "bound " +
                           number("%.2e", outside->bound) + " of the exact " +
                           number("%.9g", outside->exact) + " (" + allowed + ")",
                       outside->index};
    }
    const std::size_t allowed = allowed_not_correctly_rounded(comparison.outputs);
    const std::size_t wrong = comparison.not_correctly_rounded.size();
    // Exactly the allowed number still passes: 256 wrong of 32768 passes, 257 fails.
    if (wrong > allowed) {
        const BusiestTile busiest = busiest_tile(plan, comparison.not_correctly_rounded);
        return Refusal{std::to_string(wrong) + " of " + std::to_string(comparison.outputs) +
                           " outputs not correctly rounded, more than the " +
                           std::to_string(allowed) + " allowed; " + std::to_string(busiest.count) +
                           " of them, the most of any tile, computed on " +
                           ipu_runner::tile_place(busiest.first.tile) + ", the first at address " +
                           ipu_text::hex_text(busiest.first.address),
                       busiest.first_output};
    }
    return std::nullopt;
}

}  // namespace ipu_attention
