#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "ipu_card/program.hpp"
#include "ipu_exchange/exchange_error.hpp"
#include "ipu_runner/tile_io.hpp"

namespace ipu_graph_runner {

// One graph, ready to run: its inputs, its program and the reference for every
// byte it produces, computed on the host from first principles. The expectations
// cover every byte the inputs and the program write, each once.
struct GraphPlan {
    std::string description;  // what the graph does, for the summary line
    // Bytes the host writes to the tiles before the program runs.
    std::vector<ipu_runner::TileExpectation> inputs;
    ipu_card::Program program;
    std::vector<ipu_runner::TileExpectation> expectations;
    // Tiles whose whole SRAM is marched once the graph has been checked
    // (ipu_runner::march_sram).
    std::vector<std::uint16_t> marched_tiles{};
};

// A graph that the exchange compiler refused (a bug of the graph, not a result).
using GraphBuild = std::expected<GraphPlan, ipu_exchange::ExchangeError>;

}  // namespace ipu_graph_runner
