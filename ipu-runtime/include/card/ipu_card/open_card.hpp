#pragma once

#include <memory>

#include "ipu_card/card.hpp"
#include "ipu_settings/settings.hpp"

namespace ipu_card {

// What a program asks of the card it opens.
struct CardOptions {
    // Whether runs record every step (Card::steps); cycle counters are kept anyway.
    bool record_steps = true;
};

// Opens this machine's card, as its driver is set up. The driver reads its own
// settings from the environment, with the rules and refusals of every runner
// setting (ipu_settings); the first refused one is the error. What they are is the
// driver's business: a program knows only the Card it gets.
ipu_settings::Setting<std::unique_ptr<Card>> open_card(const CardOptions& options = {});

}  // namespace ipu_card
