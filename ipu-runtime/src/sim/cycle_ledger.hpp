#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "card_types.hpp"
#include "profile_fault.hpp"

namespace ipu_sim {

// The device's cycle counter and, per tile, every recorded step and the totals by
// kind. Runs are numbered (the epoch); steps are numbered per tile within a run.
class CycleLedger {
  public:
    // Keeps step records only when `keep_steps`; totals are always kept. Every count
    // and every recorded step passes through `reports`, the wrapper of what the card
    // reports of its cycles, which outlives the ledger.
    CycleLedger(bool keep_steps, ProfileFault& reports);

    std::uint64_t cycle() const { return cycle_; }
    void advance_to(std::uint64_t cycle) { cycle_ = cycle; }

    std::uint32_t epoch() const { return epoch_; }

    // Starts numbering the steps of a new run.
    void begin_run();
    // Ends the current run; the next one has the next epoch.
    void end_run() { ++epoch_; }

    // Adds the step's length to the tile's total for `kind` and records the step.
    // A step of no length is neither counted nor recorded.
    void record(std::uint16_t tile, StepKind kind, std::uint64_t start, std::uint64_t end,
                std::string_view operation, std::string_view kernel, std::uint32_t phase,
                std::vector<StepMetadata> metadata = {});

    TileCycles totals(std::uint16_t tile) const;
    std::span<const StepRecord> steps(std::uint16_t tile) const;
    bool keeps_steps() const { return keep_steps_; }

  private:
    void count(std::uint16_t tile, StepKind kind, std::uint64_t length);

    bool keep_steps_;
    ProfileFault& reports_;
    std::uint64_t cycle_ = 0;
    std::uint32_t epoch_ = 0;
    std::vector<std::uint32_t> next_local_index_;
    std::vector<TileCycles> totals_;
    std::vector<std::vector<StepRecord>> steps_;
};

}  // namespace ipu_sim
