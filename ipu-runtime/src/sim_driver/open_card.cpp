#include "ipu_card/open_card.hpp"

#include "ipu_sim/device.hpp"
#include "ipu_sim_driver/driver_settings.hpp"
#include "ipu_try/try.hpp"

namespace ipu_card {

// This machine has no card: its driver opens the simulated one.
ipu_settings::Setting<std::unique_ptr<Card>> open_card(const CardOptions& options) {
    auto config = ipu_sim_driver::simulated_card_config();
    IPU_TRY(config);
    config->record_steps = options.record_steps;
    return std::make_unique<ipu_sim::Device>(std::move(*config));
}

}  // namespace ipu_card
