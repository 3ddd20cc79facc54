#pragma once

#include <cstdint>
#include <vector>

#include "card_types.hpp"
#include "cycle_ledger.hpp"

namespace ipu_sim {

// The steps of superstep `step`, the program's phase `phase`, that every tile records
// in `ledger` besides its codelets.

// From `start`, the start of the compute phase, in which tile t computed for
// compute[t] cycles: every tile that finished its compute early waits at the sync
// (idle), then all sync.
void record_sync(CycleLedger& ledger, const Superstep& step, std::uint32_t phase,
                 std::uint64_t start, const std::vector<std::uint64_t>& compute);

// From `start`, the start of the exchange phase: each tile's exchange, its sends and
// receives at their compiled slots and then its host sends one after another (each
// host_send_latency_cycles plus its length's send cycles), then its wait for the
// slowest tile (idle). Returns the cycle at which the phase ends.
std::uint64_t record_exchange(CycleLedger& ledger, const Superstep& step, std::uint32_t phase,
                              std::uint64_t start);

}  // namespace ipu_sim
