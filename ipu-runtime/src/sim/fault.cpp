/*
 * Parses and prints fault specs, written either as a preset name or as <site>:<kind> followed by
 * comma-separated key=value entries, and answers what each site accepts. A table of site rules
 * gives each site its name, its kinds, the bits its bit kinds act on, its mantissa width and
 * whether a tile applies. parse_fault resolves presets, finds the site and then a kind of that
 * site, applies each key with a loose range check, and finally runs check_keys, which decides from
 * the site, kind and field which keys are needed or forbidden and what range the bit must fall in.
 * fault_text writes a spec's keys back in a fixed order.
 */
#include "ipu_sim/fault.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "ipu_exchange/c600_sram.hpp"
#include "ipu_exchange/topology.hpp"
#include "ipu_text/debug_text.hpp"
#include "ipu_try/try.hpp"

namespace ipu_sim {
namespace {

using K = FaultKind;

// Bit ranges with low > high: the site has no such bit.
constexpr BitRange none{1, 0};

// What a site accepts: its name, its kinds, the bits its stuck and flip kinds act
// on, the mantissa width its truncate kind may clear, and whether its events
// belong to one tile (so that `tile` applies).
struct SiteRule {
    // rule_of indexes the table by this enum value, so each rule must sit at the position of its
    // own site.
    FaultSite site;
    std::string_view name;
    std::span<const FaultKind> kinds;
    // These are the bits the stuck and flip kinds may name; route sites take theirs from the field
    // instead.
    BitRange data_bits;
    // This is the largest bit the truncate kind may clear, 0 when the site has no truncate kind.
    std::uint32_t mantissa_bits;
    bool per_tile;
};

constexpr std::array route_kinds{K::StuckAt0, K::StuckAt1, K::Flip};
constexpr std::array h2d_payload_kinds{K::StuckAt0,  K::StuckAt1, K::Flip,    K::Drop,
                                       K::Duplicate, K::Delay,    K::Reorder, K::Wrap};
constexpr std::array d2h_payload_kinds{K::StuckAt0, K::StuckAt1, K::Flip, K::Drop, K::Wrap};
constexpr std::array sender_kinds{K::StuckAt0, K::StuckAt1, K::Flip, K::Wrap};
constexpr std::array receiver_kinds{K::StuckAt0, K::StuckAt1, K::Flip,     K::Drop,
                                    K::Wrap,     K::Misroute, K::Duplicate};
constexpr std::array multicast_kinds{K::Drop, K::Misroute};
constexpr std::array timing_kinds{K::Delay, K::Early};
constexpr std::array decode_kinds{K::StuckAt0, K::StuckAt1, K::Flip};
constexpr std::array storage_kinds{K::StuckAt0, K::StuckAt1};
constexpr std::array integer_kinds{K::StuckAt0, K::StuckAt1, K::Flip, K::Drop};
constexpr std::array float_kinds{K::StuckAt0, K::StuckAt1, K::Flip, K::Drop, K::Truncate};
constexpr std::array sync_kinds{K::Skip};
constexpr std::array early_kinds{K::Early};
constexpr std::array record_kinds{K::Drop, K::Misroute, K::Swap, K::Mislabel, K::Delay};
constexpr std::array counter_kinds{K::StuckAt0, K::StuckAt1, K::Flip};
constexpr std::array clock_kinds{K::StuckAt0, K::StuckAt1, K::Flip, K::Drop};

// A 32-bit word's bits, for sites that act on words.
constexpr BitRange word_bits{0, 31};

// The order must match FaultSite's values, because rule_of indexes by the enum; the same holds for
// kind_names and field_names.
constexpr std::array<SiteRule, 21> sites{{
    {FaultSite::H2dRoute, "h2d-route", route_kinds, none, 0, true},
    {FaultSite::D2hRoute, "d2h-route", route_kinds, none, 0, true},
    {FaultSite::H2dPayload, "h2d-payload", h2d_payload_kinds, word_bits, 0, true},
    {FaultSite::D2hPayload, "d2h-payload", d2h_payload_kinds, word_bits, 0, true},
    {FaultSite::HostBuffer, "host-buffer", d2h_payload_kinds, word_bits, 0, true},
    {FaultSite::ExchangeSender, "exchange-sender", sender_kinds, word_bits, 0, true},
    {FaultSite::ExchangeReceiver, "exchange-receiver", receiver_kinds, word_bits, 0, true},
    {FaultSite::Multicast, "multicast", multicast_kinds, none, 0, true},
    {FaultSite::ExchangeTiming, "exchange-timing", timing_kinds, none, 0, true},
    {FaultSite::SramDecode, "sram-decode", decode_kinds, {2, 19}, 0, true},
    {FaultSite::SramStorage, "sram-storage", storage_kinds, {0, 7}, 0, true},
    {FaultSite::ComputeU8, "compute-u8", integer_kinds, {0, 7}, 0, true},
    {FaultSite::ComputeU32, "compute-u32", integer_kinds, word_bits, 0, true},
    {FaultSite::ComputeF32, "compute-f32", float_kinds, word_bits, 23, true},
    {FaultSite::ComputeF16, "compute-f16", float_kinds, {0, 15}, 10, true},
    {FaultSite::Sync, "sync", sync_kinds, none, 0, true},
    {FaultSite::ProgramStart, "program-start", early_kinds, none, 0, false},
    {FaultSite::ProgramEnd, "program-end", early_kinds, none, 0, false},
    {FaultSite::ProfileRecords, "profile-records", record_kinds, none, 0, true},
    {FaultSite::ProfileCounters, "profile-counters", counter_kinds, {0, 63}, 0, true},
    {FaultSite::ProfileClock, "profile-clock", clock_kinds, {0, 63}, 0, false},
}};

// Lists the sites in table order at compile time, for all_fault_sites.
constexpr std::array<FaultSite, sites.size()> sites_in_order = [] {
    std::array<FaultSite, sites.size()> order{};
    for (std::size_t i = 0; i < sites.size(); ++i) {
        order[i] = sites[i].site;
    }
    return order;
}();

struct KindName {
    FaultKind kind;
    std::string_view name;
};

// kind_name indexes this table by FaultKind's value, so the order must follow the enum.
constexpr std::array<KindName, 14> kind_names{{
    {K::StuckAt0, "stuck-0"},
    {K::StuckAt1, "stuck-1"},
    {K::Flip, "flip"},
    {K::Drop, "drop"},
    {K::Duplicate, "duplicate"},
    {K::Delay, "delay"},
    {K::Early, "early"},
    {K::Reorder, "reorder"},
    {K::Wrap, "wrap"},
    {K::Misroute, "misroute"},
    {K::Truncate, "truncate"},
    {K::Skip, "skip"},
    {K::Swap, "swap"},
    {K::Mislabel, "mislabel"},
}};

// Lists the kinds in table order at compile time, for all_fault_kinds.
constexpr std::array<FaultKind, kind_names.size()> kinds_in_order = [] {
    std::array<FaultKind, kind_names.size()> order{};
    for (std::size_t i = 0; i < kind_names.size(); ++i) {
        order[i] = kind_names[i].kind;
    }
    return order;
}();

struct FieldName {
    RouteField field;
    std::string_view name;
    BitRange bits;
};

// Widths of the route fields (see host_route.hpp): row 5 bits, column 6, lane 1.
constexpr std::array<FieldName, 3> field_names{{
    {RouteField::Row, "row", {0, 4}},
    {RouteField::Column, "column", {0, 5}},
    {RouteField::Lane, "lane", {0, 0}},
}};

// Lists the route fields in table order at compile time, for all_route_fields.
constexpr std::array<RouteField, field_names.size()> fields_in_order = [] {
    std::array<RouteField, field_names.size()> order{};
    for (std::size_t i = 0; i < field_names.size(); ++i) {
        order[i] = field_names[i].field;
    }
    return order;
}();

// Address bits at which an address may wrap.
constexpr BitRange wrap_bits{8, 19};
// These are the upper bounds of the cycles and one-in keys.
constexpr std::uint32_t max_cycles = 65535;
constexpr std::uint32_t max_one_in = 1u << 20;

// This assumes the table order described above; the index is not checked.
const SiteRule& rule_of(FaultSite site) {
    return sites[static_cast<std::size_t>(site)];
}

bool is_bit_kind(FaultKind kind) {
    return kind == K::StuckAt0 || kind == K::StuckAt1 || kind == K::Flip;
}

std::string_view field_name(RouteField field) {
    return field_names[static_cast<std::size_t>(field)].name;
}

// Accepts plain unsigned decimal only. "0" passes, but "007", "" and "+5" are refused, as are
// trailing characters and values beyond 64 bits, which from_chars reports as out of range.
std::optional<std::uint64_t> decimal(std::string_view text) {
    if (text.empty() || (text.size() > 1 && text.front() == '0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The error names the key and both bounds. Every caller's upper bound fits in 32 bits, so the cast
// keeps the value.
std::expected<std::uint32_t, std::string> number_in(std::string_view key, std::string_view text,
                                                    std::uint64_t low, std::uint64_t high) {
    const auto value = decimal(text);
    if (!value || *value < low || *value > high) {
        return std::unexpected(std::string(key) + " must be a decimal number from " +
                               std::to_string(low) + " to " + std::to_string(high));
    }
    return static_cast<std::uint32_t>(*value);
}

// Each preset's text is an ordinary spec that parse_fault parses in place of the name.
constexpr std::array<FaultPreset, 15> presets{{
    {"route-lane-stuck", "h2d-route:stuck-1,bit=0,field=lane",
     "H2D packets: the lane bit of the route stuck at 1"},
    {"route-row-stuck", "h2d-route:stuck-0,bit=0,field=row",
     "H2D packets: bit 0 of the route's row stuck at 0"},
    {"h2d-packet-drop", "h2d-payload:drop,one-in=16,seed=1", "about one H2D packet in 16 is lost"},
    {"h2d-packet-duplicate", "h2d-payload:duplicate",
     "every H2D packet lands again after the next program run"},
    {"h2d-late-landing", "program-start:early",
     "programs start, and fence() returns, with H2D packets still in flight"},
    {"exchange-drop", "exchange-receiver:drop,one-in=16,seed=1",
     "about one exchange copy in 16 never reaches its receiver"},
    {"exchange-bit-flip", "exchange-receiver:flip,bit=30,one-in=16,seed=1",
     "about one exchange copy in 16 arrives with a bit flipped in one word"},
    {"multicast-receiver-drop", "multicast:drop,one-in=4,seed=1",
     "about one multicast receiver in 4 misses its copy"},
    {"sram-address-alias", "sram-decode:stuck-0,bit=18",
     "tile SRAM ignores address bit 18: 0x40000-0x7ffff alias 0x00000-0x3ffff"},
    {"compute-bit-flip", "compute-u32:flip,bit=6,one-in=16,seed=1",
     "about one 32-bit integer result in 16 is written with bit 6 flipped"},
    {"skipped-sync", "sync:skip,one-in=4,seed=1",
     "about one sending tile in 4 starts its exchange before its compute phase ended"},
    {"fp16-accumulation", "compute-f16:truncate,bit=4",
     "FP16 results lose their 4 lowest mantissa bits, as if accumulated in FP16"},
    {"profile-missing-tile", "profile-records:drop,tile=1471",
     "no step of physical tile 1471 is recorded"},
    {"profile-missing-kind", "profile-records:mislabel",
     "steps are recorded as idle, idle steps as compute"},
    {"profile-zero-clock", "profile-clock:drop", "the clock rate is reported as 0 Hz"},
}};

// Keys are handled in the order given, so the bit and value ranges that depend on the site, kind
// or field are left to check_keys; here they are only bounded to 0..63.
std::expected<void, std::string> apply_key(FaultSpec& fault, std::string_view key,
                                           std::string_view value) {
    if (key == "bit") {
        // Range checked once the field is known.
        const auto bit = number_in(key, value, 0, 63);
        IPU_TRY(bit);
        fault.bit = *bit;
    } else if (key == "field") {
        // The field text must match a name exactly, so "Row" is refused.
        for (const FieldName& field : field_names) {
            if (field.name == value) {
                fault.field = field.field;
                return {};
            }
        }
        return std::unexpected("field must be row, column or lane");
    } else if (key == "value") {
        // Range checked once the field is known.
        const auto field_value = number_in(key, value, 0, 63);
        IPU_TRY(field_value);
        fault.value = *field_value;
    } else if (key == "tile") {
        // The tile must be a physical tile of the C600, from 0 to c600_tile_count - 1.
        const auto tile = number_in(key, value, 0, ipu_exchange::c600_tile_count - 1);
        IPU_TRY(tile);
        fault.tile = static_cast<std::uint16_t>(*tile);
    } else if (key == "address") {
        // The address must lie within one tile's SRAM.
        const auto address = number_in(key, value, 0, ipu_exchange::c600_tile_sram_bytes - 1);
        IPU_TRY(address);
        fault.address = *address;
    } else if (key == "cycles") {
        const auto cycles = number_in(key, value, 1, max_cycles);
        IPU_TRY(cycles);
        fault.cycles = *cycles;
    } else if (key == "one-in") {
        const auto one_in = number_in(key, value, 1, max_one_in);
        IPU_TRY(one_in);
        fault.trigger.one_in = *one_in;
    } else if (key == "seed") {
        // The seed takes the whole unsigned 64-bit range, so it cannot use number_in, which yields
        // 32 bits.
        const auto seed = decimal(value);
        if (!seed) {
            return std::unexpected("seed must be an unsigned 64-bit decimal number");
        }
        fault.trigger.seed = *seed;
    } else {
        // Any other key is refused, quoted for the message.
        return std::unexpected("unknown key " + ipu_text::debug_quoted(key));
    }
    return {};
}

// Which keys a fault must and may have, after all were read.
std::expected<void, std::string> check_keys(const FaultSpec& fault,
                                            const std::vector<std::string_view>& given) {
    const auto has = [&](std::string_view key) {
        return std::find(given.begin(), given.end(), key) != given.end();
    };
    // The label used in messages; for example, "sync:skip".
    const std::string what =
        std::string(site_name(fault.site)) + ":" + std::string(kind_name(fault.kind));
    const auto range = bit_range(fault);
    // The bit is needed exactly when the kind has a bit range. For example, exchange-receiver:flip
    // needs a bit from 0 to 31, while drop takes none.
    if (range.has_value() != has("bit")) {
        return std::unexpected(what + (range ? " needs bit" : " takes no bit"));
    }
    if (range && (fault.bit < range->low || fault.bit > range->high)) {
        return std::unexpected("bit of " + what + " must be from " + std::to_string(range->low) +
                               " to " + std::to_string(range->high));
    }
    // The field is needed exactly on the two route sites and refused elsewhere.
    if (is_route_site(fault.site) != has("field")) {
        return std::unexpected(what +
                               (is_route_site(fault.site) ? " needs field" : " takes no field"));
    }
    if (has("value") && !is_route_site(fault.site)) {
        return std::unexpected(what + " takes no value");
    }
    // By this point any value belongs to a route site, so fault.field is the field that was given.
    // The value must fit that field's width: below 32 for row, 64 for column and 2 for lane.
    const BitRange field_bits = field_names[static_cast<std::size_t>(fault.field)].bits;
    if (fault.value && *fault.value >> (field_bits.high + 1) != 0) {
        return std::unexpected("value of field " + std::string(field_name(fault.field)) +
                               " must be below " + std::to_string(1u << (field_bits.high + 1)));
    }
    // Only sram-storage places its fault at an address.
    if (has("address") && fault.site != FaultSite::SramStorage) {
        return std::unexpected(what + " takes no address");
    }
    // Cycles are needed exactly where uses_cycles says, and refused elsewhere.
    if (uses_cycles(fault) != has("cycles")) {
        return std::unexpected(what + (uses_cycles(fault) ? " needs cycles" : " takes no cycles"));
    }
    // Sites whose events are not tied to one tile refuse a tile: program-start, program-end and
    // profile-clock.
    if (has("tile") && !rule_of(fault.site).per_tile) {
        return std::unexpected(what + " takes no tile");
    }
    // A seed is refused while one_in is 1.
    if (has("seed") && fault.trigger.one_in == 1) {
        return std::unexpected("seed needs one-in above 1");
    }
    return {};
}

}  // namespace

bool uses_cycles(const FaultSpec& fault) {
    // Every exchange-timing kind uses cycles, but on profile-records only delay does.
    return fault.site == FaultSite::ExchangeTiming ||
           (fault.site == FaultSite::ProfileRecords && fault.kind == K::Delay);
}

bool is_route_site(FaultSite site) {
    return site == FaultSite::H2dRoute || site == FaultSite::D2hRoute;
}

bool is_per_tile_site(FaultSite site) {
    return rule_of(site).per_tile;
}

std::span<const RouteField> all_route_fields() {
    return fields_in_order;
}

// Stuck and flip take their bits from the route field or from the site. Wrap takes address bits 8
// to 19 on any site. Truncate takes 1 up to the mantissa width; on compute-f16, for example, that
// is 1 to 10, so the fp16-accumulation preset's bit=4 passes. Other kinds take no bit.
std::optional<BitRange> bit_range(const FaultSpec& fault) {
    if (is_bit_kind(fault.kind)) {
        if (is_route_site(fault.site)) {
            return field_names[static_cast<std::size_t>(fault.field)].bits;
        }
        return rule_of(fault.site).data_bits;
    }
    if (fault.kind == K::Wrap) {
        return wrap_bits;
    }
    if (fault.kind == K::Truncate) {
        return BitRange{1, rule_of(fault.site).mantissa_bits};
    }
    return std::nullopt;
}

std::string_view site_name(FaultSite site) {
    return rule_of(site).name;
}

std::string_view kind_name(FaultKind kind) {
    return kind_names[static_cast<std::size_t>(kind)].name;
}

std::span<const FaultSite> all_fault_sites() {
    return sites_in_order;
}

std::span<const FaultKind> all_fault_kinds() {
    return kinds_in_order;
}

std::span<const FaultKind> kinds_of(FaultSite site) {
    return rule_of(site).kinds;
}

std::span<const FaultPreset> fault_presets() {
    return presets;
}

// The keys are written in a fixed order, each only when it applies. One-in and seed appear
// together, and only when one_in is not 1.
std::string fault_text(const FaultSpec& fault) {
    std::string text =
        std::string(site_name(fault.site)) + ":" + std::string(kind_name(fault.kind));
    if (bit_range(fault)) {
        text += ",bit=" + std::to_string(fault.bit);
    }
    if (is_route_site(fault.site)) {
        text += ",field=" + std::string(field_name(fault.field));
    }
    if (fault.value) {
        text += ",value=" + std::to_string(*fault.value);
    }
    if (fault.tile) {
        text += ",tile=" + std::to_string(*fault.tile);
    }
    if (fault.address) {
        text += ",address=" + std::to_string(*fault.address);
    }
    if (uses_cycles(fault)) {
        text += ",cycles=" + std::to_string(fault.cycles);
    }
    if (fault.trigger.one_in != 1) {
        text += ",one-in=" + std::to_string(fault.trigger.one_in) +
                ",seed=" + std::to_string(fault.trigger.seed);
    }
    return text;
}

std::expected<FaultSpec, std::string> parse_fault(std::string_view text) {
    // Preset names are matched before anything else, and the preset's own text is then parsed in
    // the site:kind form.
    for (const FaultPreset& preset : presets) {
        if (preset.name == text) {
            return parse_fault(preset.text);
        }
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        // Text with no colon is neither a preset nor a spec.
        return std::unexpected(std::string(
            "not a fault: neither a name of the catalogue nor <site>:<kind>[,<key>=<value>]..."));
    }
    const std::string_view site_text = text.substr(0, colon);
    const SiteRule* rule = nullptr;
    for (const SiteRule& candidate : sites) {
        if (candidate.name == site_text) {
            rule = &candidate;
        }
    }
    if (rule == nullptr) {
        return std::unexpected("unknown site " + ipu_text::debug_quoted(site_text));
    }
    std::string_view rest = text.substr(colon + 1);
    // The kind runs up to the first comma; everything after that comma is key=value entries.
    const std::size_t comma = rest.find(',');
    const std::string_view kind_text = rest.substr(0, comma);
    // Without a comma there are no entries and rest is empty.
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    // Only kinds of the chosen site are searched, so a real kind the site lacks is refused with
    // the site's name.
    const auto kind = std::find_if(rule->kinds.begin(), rule->kinds.end(),
                                   [&](FaultKind k) { return kind_name(k) == kind_text; });
    if (kind == rule->kinds.end()) {
        return std::unexpected("site " + std::string(rule->name) + " has no kind " +
                               ipu_text::debug_quoted(kind_text));
    }
    // Members not named keep FaultSpec's defaults until keys set them.
    FaultSpec fault{.site = rule->site, .kind = *kind};
    std::vector<std::string_view> given;
    // A comma after the kind means at least one entry follows. A trailing comma therefore gives an
    // empty entry, which is refused as not being key=value.
    while (comma != std::string_view::npos) {
        const std::size_t next = rest.find(',');
        const std::string_view entry = rest.substr(0, next);
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos) {
            return std::unexpected(ipu_text::debug_quoted(entry) + " is not <key>=<value>");
        }
        const std::string_view key = entry.substr(0, equals);
        // A repeated key is refused before it is applied, so a later value cannot silently replace
        // an earlier one.
        if (std::find(given.begin(), given.end(), key) != given.end()) {
            return std::unexpected("key " + std::string(key) + " given twice");
        }
        IPU_TRY(apply_key(fault, key, entry.substr(equals + 1)));
        given.push_back(key);
        if (next == std::string_view::npos) {
            break;
        }
        rest = rest.substr(next + 1);
    }
    // Cross-key rules run only once every key is known, since for example the bit's range depends
    // on the field.
    IPU_TRY(check_keys(fault, given));
    return fault;
}

}  // namespace ipu_sim
