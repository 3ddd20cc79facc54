/*
 * Builds a deterministic profile covering every logical tile of the c600 topology, in logical
 * order, each tagged with its physical number. Every tile runs the six round steps in turn, its
 * samples back to back from a start near cycle 1000. Durations come from step_cycles, shaped by
 * the tile's row and column, a hot spot and a hash-based jitter, so repeated runs give the same
 * profile. The shape sets the sample count, the metadata entries per step, and long names. It can
 * also put names holding HTML markup on logical tile 700.
 */
#include "synthetic_profile.hpp"

#include <cmath>
#include <ipu_exchange/topology.hpp>
#include <string>

namespace ipu_profile::testing {
namespace {

using ipu_package::CycleSample;
using ipu_package::ProfileStep;
using ipu_package::ProfileStepKind;

// Each step carries a short and a long spelling of its operation and kernel, chosen by the shape's
// long_texts.
struct RoundStep {
    const char* operation;
    const char* kernel;
    ProfileStepKind kind;
    const char* long_operation;
    const char* long_kernel;
};

// One round of the blocked product, in the order a tile runs it.
constexpr RoundStep round_steps[] = {
    {"gemm.load_a", "exchange_receive", ProfileStepKind::Exchange,
     "gemm.blocked_product.load_operand_a", "exchange.receive_block_f16_64x64"},
    {"gemm.load_b", "exchange_receive", ProfileStepKind::Exchange,
     "gemm.blocked_product.load_operand_b", "exchange.receive_block_f16_64x64"},
    {"gemm.block", "hmac_f16_16x16", ProfileStepKind::Compute,
     "gemm.blocked_product.multiply_block", "compute.half_multiply_accumulate_16x16"},
    {"gemm.accumulate", "vadd_f32", ProfileStepKind::Compute,
     "gemm.blocked_product.accumulate_partials", "compute.float_vector_add_64"},
    {"gemm.barrier", "sync_internal", ProfileStepKind::Synchronization,
     "gemm.blocked_product.round_barrier", "sync.internal_chip_barrier"},
    {"gemm.wait", "idle", ProfileStepKind::Idle, "gemm.blocked_product.wait_for_operands",
     "idle.waiting_for_exchange"},
};

// The names of the first metadata entries of a step, short and spelt out.
constexpr const char* metadata_names[] = {"block_row", "block_column", "bytes"};
constexpr const char* long_metadata_names[] = {
    "block_row_of_the_product",   "block_column_of_the_product", "bytes_received_by_the_tile",
    "source_tile_of_the_operand", "accumulator_precision",       "round_of_the_blocked_product"};

// Past the fixed lists, names are numbered by entry: entry 5 is "entry_5", or
// "metadata_entry_number_6" for long entry 6.
std::string metadata_name(std::size_t entry, bool long_texts) {
    if (long_texts) {
        return entry < std::size(long_metadata_names)
                   ? long_metadata_names[entry]
                   : "metadata_entry_number_" + std::to_string(entry);
    }
    return entry < std::size(metadata_names) ? metadata_names[entry]
                                             : "entry_" + std::to_string(entry);
}

std::string metadata_value(std::size_t sample, std::size_t entry, bool long_texts) {
    // Sample 3, entry 1 gives (21 + 13) % 64 = 34, or "block 34 of 64 in its row" for long texts.
    const std::string number = std::to_string((sample * 7 + entry * 13) % 64);
    return long_texts ? "block " + number + " of 64 in its row" : number;
}

// A small deterministic jitter in [0, 1).
double jitter(std::uint32_t tile, std::size_t sample) {
    // Unsigned multiplications wrap modulo 2^32; x % 1000 / 1000 gives 0 to 0.999 in steps of
    // 0.001.
    std::uint32_t x = tile * 2654435761u ^ static_cast<std::uint32_t>(sample) * 40503u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return static_cast<double>(x % 1000u) / 1000.0;
}

std::uint32_t step_cycles(const RoundStep& step, std::uint32_t physical, std::size_t sample) {
    // Integer division before conversion, taking 64 tiles per row: physical 1471 is row 22, column
    // 63.
    const double row = physical / 64;
    const double column = physical % 64;
    // Distance from row 15, column 44, with column differences halved; the hot spot is 1 there and
    // 1/e at distance √40, about 6.3.
    const double distance = std::hypot(row - 15.0, (column - 44.0) / 2.0);
    const double hot_spot = std::exp(-distance * distance / 40.0);
    const double noise = jitter(physical, sample);
    switch (step.kind) {
        case ProfileStepKind::Exchange:
            return static_cast<std::uint32_t>(180.0 + 6.0 * column + 160.0 * noise);
        case ProfileStepKind::Compute:
            // Compute is dearest at the hot spot: at row 15 it takes 900 + 300 + 1400 plus up to
            // 200, about 2600 to 2800 cycles.
            return static_cast<std::uint32_t>(900.0 + 20.0 * row + 1400.0 * hot_spot +
                                              200.0 * noise);
        case ProfileStepKind::Synchronization:
            return static_cast<std::uint32_t>(120.0 + 60.0 * noise);
        case ProfileStepKind::Idle:
            // Idle time shrinks toward the hot spot, where compute takes longest.
            return static_cast<std::uint32_t>(500.0 * (1.0 - hot_spot) + 300.0 * noise);
    }
    // Reached only for a kind not listed above, which then takes no cycles.
    return 0;
}

ProfileStep round_step(const RoundStep& step, std::size_t sample,
                       const SyntheticProfileShape& shape, bool hostile) {
    ProfileStep profile_step{
        .local_index = static_cast<std::uint32_t>(sample % std::size(round_steps)),
        .phase = static_cast<std::uint32_t>(sample / std::size(round_steps)),
        .epoch = 0,
        .operation = hostile            ? "</script><script>window.__pwned = 1</script>"
                     : shape.long_texts ? step.long_operation
                                        : step.operation,
        .kind = step.kind,
        .kernel = hostile            ? "<img src=x onerror=\"window.__pwned = 2\">"
                  : shape.long_texts ? step.long_kernel
                                     : step.kernel,
        .metadata = {},
    };
    // Each step gets metadata_per_step entries, numbered from 0.
    for (std::size_t i = 0; i < shape.metadata_per_step; ++i) {
        profile_step.metadata.push_back(
            {metadata_name(i, shape.long_texts), metadata_value(sample, i, shape.long_texts)});
    }
    return profile_step;
}

}  // namespace

ipu_package::ProfileReport synthetic_profile(const SyntheticProfileShape& shape) {
    constexpr std::uint16_t hostile_logical_tile = 700;
    ipu_package::ProfileReport report{.clock_hz = 1'330'000'000, .tiles = {}};
    report.tiles.reserve(ipu_exchange::c600_tile_count);
    for (std::uint16_t logical = 0; logical < ipu_exchange::c600_tile_count; ++logical) {
        const std::uint16_t physical = ipu_exchange::c600_logical_to_physical(logical);
        ipu_package::TileProfile tile{.physical_tile = physical, .samples = {}};
        tile.samples.reserve(shape.samples_per_tile);
        // The start is 1000 plus the truncated jitter × 50, so 1000 to 1049.
        std::uint32_t cycle = 1000u + static_cast<std::uint32_t>(jitter(physical, 0) * 50.0);
        for (std::size_t sample = 0; sample < shape.samples_per_tile; ++sample) {
            const RoundStep& step = round_steps[sample % std::size(round_steps)];
            const bool hostile = shape.hostile_names && logical == hostile_logical_tile;
            const std::uint32_t cycles = step_cycles(step, physical, sample);
            tile.samples.push_back(CycleSample{
                .step = round_step(step, sample, shape, hostile),
                .start_cycle = cycle,
                .end_cycle = cycle + cycles,
            });
            // Each sample starts where the previous one ended, so a tile's samples never overlap
            // or leave gaps.
            cycle += cycles;
        }
        report.tiles.push_back(std::move(tile));
    }
    return report;
}

}  // namespace ipu_profile::testing
