#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ipu_card/card.hpp"
#include "ipu_runner/tile_image.hpp"

namespace ipu_runner {

// How the bytes of a DataCopy came to be on their tile.
enum class Arrival {
    host_write,  // the host wrote them (H2D)
    exchange,    // the tile received them from its one source, another tile's copy
    compute,     // a codelet of the tile computed them from its sources on that tile
};

// Bytes that a runner's program leaves on one tile, and the copies they are made
// from: the data flow of a result, traced back from the result.
struct DataCopy {
    std::string name;    // what the bytes are, for example "partial A(1,2) x B(2,3)"
    std::uint16_t tile;  // logical
    std::uint32_t address;
    // What the copy must hold. Not needed (and not read) for the copy a trace
    // starts from, which is known to be wrong.
    std::vector<std::uint8_t> expected;
    Arrival arrival;
    std::vector<DataCopy> sources;
};

// Where the data of `wrong`, a copy known to be wrong from address `first_wrong`
// on, went wrong: reads the sources of `wrong` from the card (D2H) in order and
// follows the first of them that differs from what it must hold, until a copy
// whose sources all hold what they must. That copy is named with its tile
// (tile_place) and its first wrong address, as the clause of a failure line:
//   "<name> went wrong where the host wrote to <tile> at address <a>", and when
//    `host_writes` (everything the host wrote in the run) is given, what the
//    bytes found there say of where they belong among those writes
//    (mismatch_clues.hpp): "; these bytes belong on <tile> at address <b>"
//   "<name> went wrong on the way from <tile> at address <b>, which holds the
//    right bytes, to <tile>, which holds wrong ones from address <a>"
//   "<name> went wrong where computed, on <tile> at address <a>, from inputs
//    that are right there"
// Nothing when the card refuses a read. Only worth the reads once a result is
// known to be wrong: a runner calls it to say where, never to judge.
std::optional<std::string> trace_wrong_data(ipu_card::Card& card, const DataCopy& wrong,
                                            std::uint32_t first_wrong,
                                            const TileImage* host_writes = nullptr);

// The same for bytes that the host gathered from `copy` with a host send and
// found wrong from address `first_wrong` on (an address of `copy`): `gathered`
// is what the host got, from copy.address on. When the tile holds other bytes
// than the host got, they went wrong on their way to the host:
//   "<name> went wrong on the way to the host: <tile> holds other bytes than the
//    host got, from address <a>"
// otherwise trace_wrong_data follows them back from the tile.
std::optional<std::string> trace_gathered_data(ipu_card::Card& card, const DataCopy& copy,
                                               std::span<const std::uint8_t> gathered,
                                               std::uint32_t first_wrong,
                                               const TileImage* host_writes = nullptr);

}  // namespace ipu_runner
