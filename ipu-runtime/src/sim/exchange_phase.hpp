#pragma once

#include "card_types.hpp"
#include "device_state.hpp"

namespace ipu_sim {

// Moves the data of the exchange phase of `step`: the tiles' transfers as the fabric
// moves them under their compiled slots (see TileExchange), and the tiles' sends to
// host buffers, which read their tile's memory as it is when the phase starts and
// arrive after the transfers. The device's wrapper of the exchange acts where
// ExchangeFault says.
void move_exchange_data(DeviceState& state, const Superstep& step);

}  // namespace ipu_sim
