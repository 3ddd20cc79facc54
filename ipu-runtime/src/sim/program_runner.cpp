/*
 * Drives a whole program run: validation, landing any exchange an earlier run held back, then each
 * superstep's compute, sync and exchange, with cycles recorded in the ledger. The host link is
 * told when the program starts and how many nanoseconds it took, even when a superstep fails. The
 * fault wrapper is called before each compute phase and is asked whether the last exchange is held
 * back.
 */
#include "program_runner.hpp"

#include <algorithm>
#include <optional>

#include "compute_phase.hpp"
#include "exchange_fault.hpp"
#include "exchange_phase.hpp"
#include "ipu_try/try.hpp"
#include "program_check.hpp"
#include "superstep_cycles.hpp"

namespace ipu_sim {
namespace {

std::uint64_t cycles_to_ns(std::uint64_t cycles) {
    // Takes the ceiling of cycles times 1e9 over the clock rate in 128 bits, so large cycle counts
    // cannot overflow; one cycle always gives at least 1 ns.
    const ipu_random::uint128 scaled = ipu_random::uint128{cycles} * 1'000'000'000u;
    return static_cast<std::uint64_t>((scaled + ipu_card::c600_clock_hz - 1) /
                                      ipu_card::c600_clock_hz);
}

// An exchange that an earlier run returned before lands as this one starts.
void land_late_exchange(DeviceState& state) {
    if (const std::optional<Superstep> late = state.fault_wrappers.exchange->take_late_exchange()) {
        move_exchange_data(state, *late);
    }
}

std::expected<void, CardError> run_superstep(DeviceState& state, const Superstep& step,
                                             std::uint32_t phase, bool last) {
    const std::uint64_t start = state.ledger.cycle();
    ExchangeFault& wrapper = *state.fault_wrappers.exchange;
    wrapper.before_compute(step);
    const auto compute = run_compute_phase(state, step, phase, start);
    IPU_TRY(compute);
    record_sync(state.ledger, step, phase, start, *compute);
    // The exchange starts after the slowest tile's compute plus the chip sync, matching what
    // record_sync records.
    const std::uint64_t exchange_start =
        start + *std::max_element(compute->begin(), compute->end()) + chip_sync_cycles;
    // Only the last superstep may hold its data back, and its exchange cycles are still recorded.
    if (!last || !wrapper.ends_before_exchange(step)) {
        move_exchange_data(state, step);
    }
    state.ledger.advance_to(record_exchange(state.ledger, step, phase, exchange_start));
    return {};
}

}  // namespace

std::expected<RunCycles, CardError> run_program(DeviceState& state, const Program& program) {
    IPU_TRY(check_program(program, state.host_buffers));
    state.link.start_program();
    land_late_exchange(state);
    state.ledger.begin_run();
    const std::uint64_t start = state.ledger.cycle();
    std::expected<void, CardError> ok;
    for (std::size_t phase = 0; ok && phase < program.supersteps.size(); ++phase) {
        ok = run_superstep(state, program.supersteps[phase], static_cast<std::uint32_t>(phase),
                           phase + 1 == program.supersteps.size());
    }
    state.ledger.end_run();
    // Runs even after a failed superstep, so the link sees the elapsed time before the error is
    // returned.
    state.link.finish_program(cycles_to_ns(state.ledger.cycle() - start));
    IPU_TRY(ok);
    return RunCycles{start, state.ledger.cycle()};
}

}  // namespace ipu_sim
