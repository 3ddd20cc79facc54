#pragma once

#include "ipu_card/card.hpp"
#include "ipu_runner/runner_main.hpp"
#include "ipu_runner/tile_io.hpp"

namespace ipu_runner {

// Checks what the card says about its own time after a program run, on every
// tile: its cycle counters add up to the cycles of all runs so far, and, when
// the device records steps, the tile's records run without gap or overlap from
// cycle 0 to the device's cycle and add up, kind by kind, to its counters. The
// first disagreement fails with one line naming the tile (logical and
// physical), the step and the field.
DeviceStep check_cycle_accounts(const ipu_card::Card& card);

}  // namespace ipu_runner
