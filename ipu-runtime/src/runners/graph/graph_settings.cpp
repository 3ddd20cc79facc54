/*
 * Maps IPU_GRAPH_TEST to graph entries by offering choice_setting the catalogue's names.
 */
#include "graph_settings.hpp"

#include "ipu_runner_contract/names.hpp"
#include "ipu_try/try.hpp"

namespace ipu_graph_runner {

namespace contract = ipu_runner_contract;

ipu_settings::Setting<std::vector<GraphEntry>> read_graph_selection() {
    const auto catalogue = graph_catalogue();
    std::vector<std::string_view> names;
    for (const GraphEntry& graph : catalogue) {
        names.push_back(graph.name);
    }
    // The chosen value indexes names, which follows catalogue order, so it also indexes catalogue.
    // An absent variable chooses nothing and selects the whole catalogue.
    const auto chosen = ipu_settings::choice_setting(contract::graph_test, names, "graph");
    IPU_TRY(chosen);
    if (!chosen->has_value()) {
        return std::vector<GraphEntry>(catalogue.begin(), catalogue.end());
    }
    return std::vector<GraphEntry>{catalogue[**chosen]};
}

}  // namespace ipu_graph_runner
