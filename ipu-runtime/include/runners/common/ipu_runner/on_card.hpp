#pragma once

#include <functional>

#include "ipu_card/card.hpp"
#include "ipu_card/open_card.hpp"
#include "ipu_runner/runner_main.hpp"

namespace ipu_runner {

// What a runner's body does on the card it opened.
using CardWork = std::function<RunnerOutcome(ipu_card::Card& card)>;

// Opens this machine's card (ipu_card::open_card) with `options` and runs `work` on
// it. A driver setting it refuses fails as that setting (status 2). A failure of
// the work ends its line with the card it ran on ("; on simulated C600, power-on
// seed 0x5eed"), so that whoever holds the line can reproduce the run or trace it
// to the hardware.
RunnerOutcome on_card(const CardWork& work, const ipu_card::CardOptions& options = {});

}  // namespace ipu_runner
