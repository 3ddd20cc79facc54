#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ipu_sim {

// A fault of the simulated device is a site, a kind and a trigger: where the card
// goes wrong, how, and on which of the events that pass that site. It is written
// as one text, the value of IPU_SIM_FAULT:
//
//   <site>:<kind>[,<key>=<value>]...
//
// for example "exchange-receiver:flip,bit=13,one-in=8,seed=7". Keys, each at most
// once, in any order:
//   bit=N     the bit the kind acts on: of a 32-bit data word (0-31) for data
//             sites, of an element for compute sites (below its width), of the
//             address for address kinds (2-19), of a field for route sites, of
//             a byte for sram-storage (0-7), of a 64-bit value for profile-counters
//             and profile-clock (0-63).
//   field=F   route sites only: row, column or lane.
//   value=N   route sites only: only packets whose field F holds N are eligible
//             (N below 2 to the field's width).
//   tile=N    only events on this physical tile (0-1471) are eligible.
//   address=N sram-storage only: only the byte at this address (0-638975) of the
//             tile keeps the stuck bit; with tile=N, one cell of the card.
//   cycles=N  timing kinds: how many cycles (1-65535).
//   one-in=N  trigger: each eligible event fires with probability 1/N (1 to 2^20),
//             drawn from a generator seeded with `seed`. 1 (the default) fires on
//             every eligible event.
//   seed=N    the trigger's and the fault's own choices (which word, which
//             receiver) come from a generator seeded with this (decimal; default 0).
// A key a kind does not use is refused, and so is a missing key a kind needs.
//
// Sites, their events and their kinds (see fault_sites below for the table):
//   h2d-route, d2h-route      a host packet (with value=N, whose field holds N);
//                             stuck-0, stuck-1, flip of bit `bit` of route field
//                             `field`: the packet goes where the faulty route leads
//                             (or nowhere).
//   h2d-payload               an H2D packet; stuck-0, stuck-1 (bit lane of every
//                             word), flip (one word), drop, duplicate (lands again
//                             after the next program run), delay (lands only after
//                             the next program run), reorder (lands after the next
//                             packet), wrap (its address wraps at 2^bit).
//   d2h-payload               a D2H packet; stuck-0, stuck-1, flip, drop (the
//                             caller's bytes stay as they were), wrap.
//   host-buffer               a tile-to-host send; stuck-0, stuck-1, flip, drop,
//                             wrap (its buffer offset wraps at 2^bit).
//   exchange-sender           a transfer's read of its sender; stuck-0, stuck-1,
//                             flip, wrap (source address).
//   exchange-receiver         one receiver's copy; stuck-0, stuck-1, flip, drop,
//                             wrap (receiver address), misroute (to the tile with
//                             the next physical number), duplicate (lands on that
//                             tile too, at the same address).
//   multicast                 one receiver of a transfer with several; drop,
//                             misroute (lands at another receiver's tile).
//   exchange-timing           a transfer; delay, early (its slot moves by `cycles`).
//   sram-decode               an SRAM access; stuck-0, stuck-1, flip of address bit
//                             `bit` as the decoder sees it.
//   sram-storage              a 32-bit word written to SRAM; stuck-0, stuck-1 of
//                             bit `bit` of each of its bytes (with address=N, of
//                             the byte at N alone).
//   compute-u8, compute-u32,  an element of that type written by a codelet;
//   compute-f32, compute-f16  stuck-0, stuck-1, flip of bit `bit`, drop (the write
//                             does not happen); the float sites also truncate (the
//                             lowest `bit` mantissa bits cleared, 1 to mantissa
//                             width).
//   sync                      a tile that sends in a superstep with compute; skip
//                             (its sends read its memory from before the compute).
//   program-start             a program run; early (starts without waiting for H2D
//                             packets in flight, and fence() stops waiting for them).
//   program-end               a program run; early (returns before the exchange of
//                             its last superstep, which lands at the next run).
//   profile-records           one recorded step; drop, misroute (filed under the tile
//                             with the next physical number), swap (start and end
//                             exchanged), mislabel (filed as idle, an idle step as
//                             compute), delay (start and end moved by `cycles`).
//   profile-counters          a tile's cycle total of one kind; stuck-0, stuck-1, flip.
//   profile-clock             the reported clock rate; stuck-0, stuck-1, flip, drop
//                             (reported as 0).
enum class FaultSite {
    H2dRoute,
    D2hRoute,
    H2dPayload,
    D2hPayload,
    HostBuffer,
    ExchangeSender,
    ExchangeReceiver,
    Multicast,
    ExchangeTiming,
    SramDecode,
    SramStorage,
    ComputeU8,
    ComputeU32,
    ComputeF32,
    ComputeF16,
    Sync,
    ProgramStart,
    ProgramEnd,
    ProfileRecords,
    ProfileCounters,
    ProfileClock,
};

enum class FaultKind {
    StuckAt0,
    StuckAt1,
    Flip,
    Drop,
    Duplicate,
    Delay,
    Early,
    Reorder,
    Wrap,
    Misroute,
    Truncate,
    Skip,
    Swap,
    Mislabel,
};

// The route field a route fault acts on.
enum class RouteField { Row, Column, Lane };

// Which of a site's eligible events a fault fires on.
struct FaultTrigger {
    std::uint32_t one_in = 1;
    std::uint64_t seed = 0;

    friend bool operator==(const FaultTrigger&, const FaultTrigger&) = default;
};

// One fault of the space, completely named.
struct FaultSpec {
    FaultSite site;
    FaultKind kind;
    std::uint32_t bit = 0;
    RouteField field = RouteField::Row;
    std::optional<std::uint32_t> value{};
    std::optional<std::uint16_t> tile{};
    std::optional<std::uint32_t> address{};
    std::uint32_t cycles = 0;
    FaultTrigger trigger{};

    friend bool operator==(const FaultSpec&, const FaultSpec&) = default;
};

// The kebab-case names of sites and kinds, as they appear in the text.
std::string_view site_name(FaultSite site);
std::string_view kind_name(FaultKind kind);

// Every site, in declaration order.
std::span<const FaultSite> all_fault_sites();

// Every kind, in declaration order.
std::span<const FaultKind> all_fault_kinds();

// The kinds a site accepts, in declaration order.
std::span<const FaultKind> kinds_of(FaultSite site);

// The canonical text of a fault: the site, the kind, then every key the kind
// uses in the order bit, field, value, tile, address, cycles, one-in, seed
// (one-in and seed only when one-in is not 1). parse_fault(fault_text(f)) == f.
std::string fault_text(const FaultSpec& fault);

// A named fault of the catalogue (what `ipu-sim-faults` lists), for example
// "exchange-bit-flip", and the fault it stands for.
struct FaultPreset {
    std::string_view name;
    std::string_view text;
    std::string_view meaning;
};
std::span<const FaultPreset> fault_presets();

// Reads a fault: a preset name or a fault text. The error is one sentence that
// says what was wrong (unknown site, a kind the site does not have, a key that is
// unknown, repeated, missing, or out of its range), without the input itself.
std::expected<FaultSpec, std::string> parse_fault(std::string_view text);

// What a fault takes, to draw faults from the space: its sites, their kinds (above)
// and these.

// The route fields, in declaration order.
std::span<const RouteField> all_route_fields();

// Whether a site's events are host packets routed by a field (so that `field` and
// `value` apply), and whether they belong to one tile (so that `tile` applies).
bool is_route_site(FaultSite site);
bool is_per_tile_site(FaultSite site);

// The range, inclusive, that `bit` of `fault` must lie in given its site, kind and
// field; nothing when the kind takes no bit.
struct BitRange {
    std::uint32_t low;
    std::uint32_t high;
};
std::optional<BitRange> bit_range(const FaultSpec& fault);

// Whether a fault moves something by `cycles` (1-65535).
bool uses_cycles(const FaultSpec& fault);

}  // namespace ipu_sim
