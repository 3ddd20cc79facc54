/*
 * Holds at most one configured fault and decides, for each event at a site, whether it fires,
 * using a seeded generator that every draw shares. A site first calls fires(), then applies the
 * stuck or flip kind with corrupt_value() or corrupt_words(), and calls changed() once the result
 * differs; only the first changed() reaches the sink. fires(), choose() and the flip case of
 * corrupt_words() all draw from one generator, so which events get faulted depends on the seed and
 * on the order and number of those calls.
 */
#include "fault_injector.hpp"

#include <cstdio>

namespace ipu_sim {
namespace {

// Default sink: prints the view with an explicit length, so it need not be NUL-terminated, and
// flushes at once.
FaultSink standard_error_sink() {
    return [](std::string_view line) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        std::fflush(stderr);
    };
}

}  // namespace

// With no fault the generator is still seeded, with 0, so choose() stays usable; a null sink falls
// back to standard error.
FaultInjector::FaultInjector(std::optional<FaultSpec> fault, FaultSink sink)
    : fault_(fault),
      sink_(sink ? std::move(sink) : standard_error_sink()),
      generator_(ipu_random::ScenarioGenerator::from_seed(fault ? fault->trigger.seed : 0)) {}

const FaultSpec* FaultInjector::at(FaultSite site) const {
    return fault_ && fault_->site == site ? &*fault_ : nullptr;
}

// A fault with no tile applies to every tile. A one_in of 1 fires on every event without drawing,
// so it uses none of the generator's sequence; otherwise it fires when a draw below one_in is 0,
// so one_in 4 fires on about one event in four.
bool FaultInjector::fires(FaultSite site, std::uint16_t tile) {
    const FaultSpec* fault = at(site);
    if (fault == nullptr || (fault->tile && *fault->tile != tile)) {
        return false;
    }
    return fault->trigger.one_in == 1 || generator_.below(fault->trigger.one_in) == 0;
}

bool FaultInjector::fires(FaultSite site) {
    const FaultSpec* fault = at(site);
    if (fault == nullptr) {
        return false;
    }
    return fault->trigger.one_in == 1 || generator_.below(fault->trigger.one_in) == 0;
}

std::uint32_t FaultInjector::choose(std::uint32_t n) {
    return generator_.below(n);
}

// Requires a configured fault, since fault_ is read unchecked. With bit 3 the mask is 0x8:
// StuckAt0 turns 0xF into 0x7, StuckAt1 turns 0x0 into 0x8, and Flip toggles that bit. Any other
// kind returns the value unchanged.
std::uint64_t FaultInjector::corrupt_value(std::uint64_t value) const {
    const std::uint64_t mask = std::uint64_t{1} << fault_->bit;
    switch (fault_->kind) {
        case FaultKind::StuckAt0:
            return value & ~mask;
        case FaultKind::StuckAt1:
            return value | mask;
        case FaultKind::Flip:
            return value ^ mask;
        default:
            return value;
    }
}

bool FaultInjector::corrupt_words(std::span<std::uint8_t> bytes) {
    if (bytes.empty()) {
        return false;
    }
    // Only the one byte of each 4-byte word that holds the bit is touched. It is shifted into its
    // place in the word, corrupted, and shifted back; bit 9, for example, affects bit 1 of byte 1
    // in each word.
    const std::size_t byte_in_word = fault_->bit / 8;
    const auto apply = [&](std::size_t word) {
        const std::size_t at = word * 4 + byte_in_word;
        // A short last word may lack that byte; it is then left alone and counts as unchanged.
        if (at >= bytes.size()) {
            return false;
        }
        const std::uint8_t before = bytes[at];
        const std::uint64_t shifted = std::uint64_t{before} << (byte_in_word * 8);
        bytes[at] = static_cast<std::uint8_t>(corrupt_value(shifted) >> (byte_in_word * 8));
        return bytes[at] != before;
    };
    // Words round up, so 10 bytes make 3 words, the last only two bytes long. Flip draws a single
    // word, and a draw of a short word whose byte is missing changes nothing.
    const std::size_t words = (bytes.size() + 3) / 4;
    if (fault_->kind == FaultKind::Flip) {
        return apply(choose(static_cast<std::uint32_t>(words)));
    }
    bool any = false;
    for (std::size_t word = 0; word < words; ++word) {
        // apply() is written first so that the || cannot skip it once any is already true.
        any = apply(word) || any;
    }
    return any;
}

void FaultInjector::changed(std::string_view detail) {
    // Only the first change is reported; later calls, and calls with no fault configured, do
    // nothing.
    if (activated_ || !fault_) {
        return;
    }
    activated_ = true;
    std::string line = "ipu-sim: injected fault " + fault_text(*fault_) + ": ";
    line += detail;
    sink_(line);
}

}  // namespace ipu_sim
