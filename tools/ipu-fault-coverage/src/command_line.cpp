/*
 * Turns the tool's arguments into CoverageOptions: a leading "merge" takes every later argument as
 * a shard file, and otherwise each option but the help flags must be followed by its value.
 * set_option checks that value against the option's own rule, using number for the numeric ones.
 * The first bad argument ends the parse with a one-line message.
 */
#include "ipu_fault_coverage/command_line.hpp"

#include <charconv>
#include <optional>

#include "ipu_text/debug_text.hpp"
#include "ipu_try/try.hpp"

namespace ipu_fault_coverage {
namespace {

// A decimal number without sign or leading zeros, or with `hex_allowed` also
// hexadecimal after a lower-case "0x".
std::optional<std::uint64_t> number(std::string_view text, bool hex_allowed) {
    int base = 10;
    // Only --seed may be hexadecimal. A decimal "0" alone passes, but "007" is refused, while
    // "0x007" is read as 7.
    if (hex_allowed && text.starts_with("0x")) {
        text.remove_prefix(2);
        base = 16;
    } else if (text.size() > 1 && text.front() == '0') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The empty test refuses both "" and a bare "0x". The end test refuses trailing text such as
    // "12a" in decimal. from_chars reports an error for anything above 2^64 - 1, so it cannot
    // wrap.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Sets the option `option`, one that takes a value, to `text`.
std::expected<void, std::string> set_option(CoverageOptions& options, std::string_view option,
                                            std::string_view text) {
    if (option == "--goals") {
        const auto goals = held_goals_named(text);
        if (!goals) {
            return std::unexpected("--goals takes all or runners");
        }
        options.sample.goals = *goals;
        return {};
    }
    if (option == "--shard") {
        const auto shard = parse_shard(text);
        if (!shard) {
            return std::unexpected("--shard " + ipu_text::debug_quoted(text) + " " + shard.error());
        }
        options.shard = *shard;
        return {};
    }
    // The number is parsed once for the four numeric options. --goals and --shard have already
    // returned, so the value is never read for them.
    const auto value = number(text, option == "--seed");
    if (option == "--faults") {
        // Values are checked as 64-bit before the narrowing casts, so 2^32 + 1 is refused rather
        // than cut down to 1.
        if (!value || *value < 1 || *value > max_faults) {
            return std::unexpected("--faults takes a number from 1 to " +
                                   std::to_string(max_faults));
        }
        options.sample.faults = static_cast<std::uint32_t>(*value);
    } else if (option == "--defects") {
        if (!value || *value > max_defects) {
            return std::unexpected("--defects takes a number from 0 to " +
                                   std::to_string(max_defects));
        }
        options.sample.defects = static_cast<std::uint32_t>(*value);
    } else if (option == "--seed") {
        if (!value) {
            return std::unexpected(
                "--seed takes an unsigned 64-bit number, decimal or hexadecimal after 0x");
        }
        options.sample.seed = *value;
    } else {
        if (!value || *value < 1 || *value > 64) {
            return std::unexpected("--jobs takes a number from 1 to 64");
        }
        options.jobs = static_cast<unsigned>(*value);
    }
    return {};
}

}  // namespace

std::expected<CoverageOptions, std::string> parse_command_line(
    std::span<const std::string_view> args) {
    CoverageOptions options;
    // "merge" counts only as the first argument. Everything after it, even "--help", is taken as a
    // file name.
    if (!args.empty() && args.front() == "merge") {
        options.command = Command::merge;
        options.shard_files.assign(args.begin() + 1, args.end());
        if (options.shard_files.empty()) {
            return std::unexpected("merge needs the shard files to merge");
        }
        return options;
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view option = args[i];
        if (option == "--help" || option == "-h") {
            options.help = true;
            continue;
        }
        if (option != "--faults" && option != "--defects" && option != "--seed" &&
            option != "--jobs" && option != "--goals" && option != "--shard") {
            return std::unexpected("unknown argument " + ipu_text::debug_quoted(option));
        }
        // An option given last, with nothing after it, has no value.
        if (i + 1 == args.size()) {
            return std::unexpected(std::string(option) + " needs a value");
        }
        // The ++i consumes the value, so it is not read as an option. When an option is repeated,
        // the later value overwrites the earlier one.
        IPU_TRY(set_option(options, option, args[++i]));
    }
    return options;
}

}  // namespace ipu_fault_coverage
