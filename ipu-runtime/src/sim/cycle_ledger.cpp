#include "cycle_ledger.hpp"

#include <algorithm>
#include <string>

#include "ipu_exchange/topology.hpp"

namespace ipu_sim {

using ipu_exchange::c600_tile_count;

namespace {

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

CycleLedger::CycleLedger(bool keep_steps, FaultInjector& faults)
    : keep_steps_(keep_steps),
      faults_(faults),
      next_local_index_(c600_tile_count, 0),
      totals_(c600_tile_count),
      steps_(c600_tile_count) {}

void CycleLedger::begin_run() {
    std::fill(next_local_index_.begin(), next_local_index_.end(), 0);
}

void CycleLedger::record(std::uint16_t tile, StepKind kind, std::uint64_t start, std::uint64_t end,
                         std::string_view operation, std::string_view kernel, std::uint32_t phase,
                         std::vector<StepMetadata> metadata) {
    if (end <= start) {
        return;
    }
    count(tile, kind, end - start);
    if (!keep_steps_) {
        return;
    }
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
    if (faults_.fires(FaultSite::ProfileRecords, tile)) {
        file_faulty(tile, std::move(step));
        return;
    }
    steps_[tile].push_back(std::move(step));
}

void CycleLedger::count(std::uint16_t tile, StepKind kind, std::uint64_t length) {
    std::uint64_t& counter = counter_of(totals_[tile], kind);
    counter += length;
    if (!faults_.fires(FaultSite::ProfileCounters, tile)) {
        return;
    }
    const std::uint64_t faulty = faults_.corrupt_value(counter);
    if (faulty != counter) {
        faults_.changed("cycle counter of tile " + std::to_string(tile) + " reads " +
                        std::to_string(faulty) + " instead of " + std::to_string(counter));
    }
    counter = faulty;
}

void CycleLedger::file_faulty(std::uint16_t tile, StepRecord step) {
    const FaultSpec& fault = *faults_.at(FaultSite::ProfileRecords);
    std::uint16_t filed_under = tile;
    switch (fault.kind) {
        case FaultKind::Drop:
            faults_.changed("a step of tile " + std::to_string(tile) + " was not recorded");
            return;
        case FaultKind::Misroute:
            filed_under = static_cast<std::uint16_t>((tile + 1) % c600_tile_count);
            faults_.changed("a step of tile " + std::to_string(tile) + " was filed under tile " +
                            std::to_string(filed_under));
            break;
        case FaultKind::Swap:
            std::swap(step.start_cycle, step.end_cycle);
            faults_.changed("a step of tile " + std::to_string(tile) +
                            " was recorded with start and end exchanged");
            break;
        case FaultKind::Mislabel:
            step.kind = step.kind == StepKind::Idle ? StepKind::Compute : StepKind::Idle;
            faults_.changed("a step of tile " + std::to_string(tile) +
                            " was recorded as another kind");
            break;
        default:
            step.start_cycle += fault.cycles;
            step.end_cycle += fault.cycles;
            faults_.changed("a step of tile " + std::to_string(tile) + " was recorded " +
                            std::to_string(fault.cycles) + " cycles late");
            break;
    }
    steps_[filed_under].push_back(std::move(step));
}

TileCycles CycleLedger::totals(std::uint16_t tile) const {
    return tile < totals_.size() ? totals_[tile] : TileCycles{};
}

std::span<const StepRecord> CycleLedger::steps(std::uint16_t tile) const {
    return tile < steps_.size() ? std::span<const StepRecord>(steps_[tile])
                                : std::span<const StepRecord>();
}

}  // namespace ipu_sim
