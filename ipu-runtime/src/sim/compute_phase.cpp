#include "compute_phase.hpp"

#include <string>

#include "card_types.hpp"
#include "codelet_view.hpp"
#include "ipu_exchange/topology.hpp"
#include "ipu_try/try.hpp"

namespace ipu_sim {

// Runs a superstep's codelets and times them. Each tile's codelets run back to back from start,
// and a busy counter per tile gives each codelet its begin cycle. With start 1000 and two codelets
// on tile 3 costing 40 and 60, they are recorded as 1000–1040 and 1040–1100, and busy[3] ends at
// 100.
std::expected<std::vector<std::uint64_t>, CardError> run_compute_phase(DeviceState& state,
                                                                       const Superstep& step,
                                                                       std::uint32_t phase,
                                                                       std::uint64_t start) {
    // Indexed by physical tile id; a tile that runs no codelet stays at 0.
    std::vector<std::uint64_t> busy(ipu_exchange::c600_tile_count, 0);
    for (const Codelet& codelet : step.compute) {
        TileMemory& memory = state.tiles[codelet.tile];
        // The first refused codelet ends the phase. It is not recorded, and the codelets after it
        // do not run.
        IPU_TRY(run_codelet(codelet, memory, *state.fault_wrappers.results));
        const std::uint64_t cycles = codelet_cycles(codelet.cost_class, codelet.work);
        const std::uint64_t begin = start + busy[codelet.tile];
        state.ledger.record(codelet.tile, StepKind::Compute, begin, begin + cycles, step.operation,
                            codelet.kernel, phase,
                            {{"cost class", std::string(cost_of(codelet.cost_class).name)},
                             {"work", std::to_string(codelet.work)}});
        busy[codelet.tile] += cycles;
    }
    return busy;
}

}  // namespace ipu_sim
