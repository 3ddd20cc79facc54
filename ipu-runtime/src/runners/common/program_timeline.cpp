/*
 * Predicts, from a program's supersteps and the cost tables, the cycles each tile spends
 * computing, idling, synchronizing and exchanging, and checks a run on the card against that
 * prediction. program_timeline chains supersteps from a start cycle, each superstep ending where
 * the slowest tile finishes its exchange. check_timeline compares the run's end cycle with the
 * prediction and, when the card records steps, each tile's recorded steps in order.
 */
#include "ipu_runner/program_timeline.hpp"

#include <algorithm>

#include "ipu_card/cost_table.hpp"
#include "ipu_exchange/topology.hpp"
#include "ipu_runner/physical_tile.hpp"
#include "ipu_runner/tile_place.hpp"

namespace ipu_runner {
namespace {

using ipu_card::StepKind;
using ipu_exchange::c600_tile_count;

void add(std::vector<TimelineStep>& steps, StepKind kind, std::uint64_t start, std::uint64_t end,
         std::uint32_t phase, std::string_view kernel) {
    // Empty and backward intervals are dropped, so a tile that never idles in a phase gets no idle
    // step there.
    if (end > start) {
        steps.push_back({kind, start, end, phase, kernel});
    }
}

// Cycles each tile takes in the exchange phase of `step`, from the phase's start.
std::vector<std::uint64_t> exchange_lengths(const ipu_card::Superstep& step) {
    std::vector<std::uint64_t> length(c600_tile_count, 0);
    for (const auto& timed : step.exchange.transfers()) {
        const auto& transfer = timed.transfer;
        // A sender stays busy until its last send finishes, and a receiver until its last arrival,
        // which adds the latency between the two tiles. A tile takes the latest of its transfers,
        // not their sum.
        length[transfer.sender] =
            std::max(length[transfer.sender], std::uint64_t{timed.start_cycle} + timed.send_cycles);
        for (const auto& receiver : transfer.receivers) {
            const std::uint64_t arrived =
                std::uint64_t{timed.start_cycle} +
                ipu_exchange::exchange_latency_cycles(transfer.sender, receiver.tile) +
                timed.send_cycles;
            length[receiver.tile] = std::max(length[receiver.tile], arrived);
        }
    }
    // Host sends are added after the transfers, one after another, on top of the tile's exchange
    // length.
    for (const ipu_card::HostSend& send : step.host_sends) {
        length[send.tile] +=
            ipu_card::host_send_latency_cycles + ipu_exchange::exchange_send_cycles(send.length);
    }
    return length;
}

std::string step_text(StepKind kind, std::uint64_t start, std::uint64_t end,
                      std::string_view kernel) {
    return std::string(ipu_card::step_kind_name(kind)) + " (" + std::string(kernel) +
           ") from cycle " + std::to_string(start) + " to " + std::to_string(end);
}

std::unexpected<RunnerFailure> off_timeline(std::string what) {
    return std::unexpected(RunnerFailure(ExitStatus::failed, "timeline: " + std::move(what)));
}

}  // namespace

ProgramTimeline program_timeline(const ipu_card::Program& program, std::uint64_t start) {
    // `tiles` is indexed by the tile numbers that codelets and transfers carry; check_timeline
    // looks them up with physical_tile.
    ProgramTimeline timeline{start, std::vector<std::vector<TimelineStep>>(c600_tile_count)};
    for (std::size_t index = 0; index < program.supersteps.size(); ++index) {
        const ipu_card::Superstep& step = program.supersteps[index];
        const auto phase = static_cast<std::uint32_t>(index);
        const std::uint64_t begin = timeline.end_cycle;
        std::vector<std::uint64_t> busy(c600_tile_count, 0);
        // Codelets on one tile run one after another in list order. Example: with `begin` at 1000,
        // codelets of 100 and 50 cycles on one tile span 1000 to 1100 and 1100 to 1150.
        for (const ipu_card::Codelet& codelet : step.compute) {
            const std::uint64_t cycles = ipu_card::codelet_cycles(codelet.cost_class, codelet.work);
            const std::uint64_t at = begin + busy[codelet.tile];
            add(timeline.tiles[codelet.tile], StepKind::Compute, at, at + cycles, phase,
                codelet.kernel);
            busy[codelet.tile] += cycles;
        }
        // Every tile waits for the busiest one: the sync starts when the last compute anywhere
        // ends, and the exchange starts chip_sync_cycles later.
        const std::uint64_t sync = begin + *std::max_element(busy.begin(), busy.end());
        const std::uint64_t exchange = sync + ipu_card::chip_sync_cycles;
        const std::vector<std::uint64_t> lengths = exchange_lengths(step);
        // The superstep ends when the slowest tile's exchange ends, and the next superstep begins
        // there.
        const std::uint64_t end = exchange + *std::max_element(lengths.begin(), lengths.end());
        for (std::uint16_t tile = 0; tile < c600_tile_count; ++tile) {
            auto& steps = timeline.tiles[tile];
            // Each tile idles from the end of its own compute to the sync, and again from the end
            // of its own exchange to the superstep's end.
            add(steps, StepKind::Idle, begin + busy[tile], sync, phase, "idle");
            add(steps, StepKind::Synchronization, sync, exchange, phase, "sync");
            add(steps, StepKind::Exchange, exchange, exchange + lengths[tile], phase, "exchange");
            add(steps, StepKind::Idle, exchange + lengths[tile], end, phase, "idle");
        }
        timeline.end_cycle = end;
    }
    return timeline;
}

DeviceStep check_timeline(const ipu_card::Card& card, const ipu_card::Program& program,
                          ipu_card::RunCycles ran) {
    const ProgramTimeline timeline = program_timeline(program, ran.start_cycle);
    // The end cycle is checked before the step records, and it is the only check when the card
    // records no steps.
    if (ran.end_cycle != timeline.end_cycle) {
        return off_timeline("the run ends at cycle " + std::to_string(ran.end_cycle) +
                            ", where the program's timeline ends at " +
                            std::to_string(timeline.end_cycle));
    }
    if (!card.records_steps()) {
        return {};
    }
    for (std::uint16_t logical = 0; logical < c600_tile_count; ++logical) {
        const std::uint16_t physical = physical_tile(logical);
        const auto records = card.steps(physical);
        // Skips records from before the run: the first record kept is the first that starts at or
        // after the run's start, or that is still running past it.
        const auto first = std::ranges::find_if(records, [&](const ipu_card::StepRecord& record) {
            return record.start_cycle >= ran.start_cycle || record.end_cycle > ran.start_cycle;
        });
        const std::span<const ipu_card::StepRecord> run(first, records.end());
        const std::vector<TimelineStep>& expected = timeline.tiles[physical];
        const auto same = [](const ipu_card::StepRecord& record, const TimelineStep& step) {
            return record.kind == step.kind && record.start_cycle == step.start_cycle &&
                   record.end_cycle == step.end_cycle && record.phase == step.phase &&
                   record.kernel == step.kernel;
        };
        // Pairs records with timeline steps in order. The first unequal pair, or one side running
        // out first, gives the report. Tiles are checked in logical order, so the lowest failing
        // logical tile is the one reported.
        const auto [recorded, timed] = std::ranges::mismatch(run, expected, same);
        if (recorded == run.end() && timed == expected.end()) {
            continue;
        }
        // The step number counts from the first record kept for this run.
        const std::string where = tile_place(logical) + ", step " +
                                  std::to_string(recorded - run.begin()) + " of the run";
        // The card recorded fewer steps than the timeline has.
        if (recorded == run.end()) {
            return off_timeline(
                where + " is missing: the timeline has " +
                step_text(timed->kind, timed->start_cycle, timed->end_cycle, timed->kernel));
        }
        const std::string found = step_text(recorded->kind, recorded->start_cycle,
                                            recorded->end_cycle, recorded->kernel) +
                                  " in phase " + std::to_string(recorded->phase);
        // The card recorded a step past the timeline's last.
        if (timed == expected.end()) {
            return off_timeline(where + " is " + found + ", after the timeline's last");
        }
        return off_timeline(
            where + " is " + found + ", where the timeline has " +
            step_text(timed->kind, timed->start_cycle, timed->end_cycle, timed->kernel) +
            " in phase " + std::to_string(timed->phase));
    }
    return {};
}

}  // namespace ipu_runner
