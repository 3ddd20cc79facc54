/*
 * Keeps each tile's cycle totals by step kind and, when steps are kept, each tile's list of step
 * records. Both go through the ProfileFault reports object: it turns the candidate total into the
 * stored one, and it chooses which tile's list a step is filed under, or none.
 */
#include "cycle_ledger.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "ipu_exchange/topology.hpp"

namespace ipu_sim {

using ipu_exchange::c600_tile_count;

namespace {

// Idle, and any kind not listed, counts toward idle.
std::uint64_t& counter_of(TileCycles& total, StepKind kind) {
    switch (kind) {
        case StepKind::Compute:
            return total.compute;
        case StepKind::Exchange:
            return total.exchange;
        case StepKind::Synchronization:
            return total.sync;
        case StepKind::Idle:
            break;
    }
    return total.idle;
}

}  // namespace

CycleLedger::CycleLedger(bool keep_steps, ProfileFault& reports)
    : keep_steps_(keep_steps),
      reports_(reports),
      next_local_index_(c600_tile_count, 0),
      totals_(c600_tile_count),
      steps_(c600_tile_count) {}

void CycleLedger::begin_run() {
    // Only the local step numbering restarts. Totals and kept steps carry over from earlier runs.
    std::fill(next_local_index_.begin(), next_local_index_.end(), 0);
}

void CycleLedger::record(std::uint16_t tile, StepKind kind, std::uint64_t start, std::uint64_t end,
                         std::string_view operation, std::string_view kernel, std::uint32_t phase,
                         std::vector<StepMetadata> metadata) {
    // An empty or backward interval is dropped entirely: it is neither counted nor numbered.
    if (end <= start) {
        return;
    }
    count(tile, kind, end - start);
    if (!keep_steps_) {
        return;
    }
    // local_index counts per recording tile and advances even when the step ends up filed under
    // another tile or dropped.
    StepRecord step{
        .kind = kind,
        .start_cycle = start,
        .end_cycle = end,
        .operation = std::string(operation),
        .kernel = std::string(kernel),
        .local_index = next_local_index_[tile]++,
        .phase = phase,
        .epoch = epoch_,
        .metadata = std::move(metadata),
    };
    // An empty result means the step is not kept.
    const std::optional<std::uint16_t> filed_under = reports_.filed(tile, step);
    if (filed_under) {
        steps_[*filed_under].push_back(std::move(step));
    }
}

void CycleLedger::count(std::uint16_t tile, StepKind kind, std::uint64_t length) {
    std::uint64_t& counter = counter_of(totals_[tile], kind);
    // The stored total is whatever reports_.counted returns for the old total plus this length.
    counter = reports_.counted(tile, counter + length);
}

TileCycles CycleLedger::totals(std::uint16_t tile) const {
    // A tile id beyond the table gives zero totals instead of failing.
    return tile < totals_.size() ? totals_[tile] : TileCycles{};
}

std::span<const StepRecord> CycleLedger::steps(std::uint16_t tile) const {
    return tile < steps_.size() ? std::span<const StepRecord>(steps_[tile])
                                : std::span<const StepRecord>();
}

}  // namespace ipu_sim
