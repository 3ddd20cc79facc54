/*
 * Reads environment variables and parses them with the shared parsers. Each typed reader gives an
 * empty optional when the variable is unset, the parsed value when it parses, or a SettingError
 * holding the name, the raw text and the problem. switch_setting alone turns an unset variable
 * into a plain false.
 */
#include "ipu_settings/settings.hpp"

#include <cstdlib>

#include "ipu_settings/parsers.hpp"
#include "ipu_text/debug_text.hpp"
#include "ipu_try/try.hpp"

namespace ipu_settings {
namespace {

// Caps how much of a raw value an error line shows, so a long variable cannot flood the message.
constexpr std::size_t shown_value_bytes = 160;

// The result type comes from what parse returns for a string_view: the value_type of its expected,
// wrapped in an optional inside a Setting.
template <typename Parse>
auto read_and_parse(const std::string& name, Parse parse)
    -> Setting<std::optional<typename decltype(parse(std::string_view{}))::value_type>> {
    const std::optional<std::string> value = read_variable(name);
    if (!value) {
        // An unset variable is not an error; the caller picks the default. A variable that is set
        // but empty still goes to parse.
        return std::nullopt;
    }
    auto parsed = parse(*value);
    if (!parsed) {
        return std::unexpected(SettingError{name, *value, parsed.error()});
    }
    return std::optional{std::move(*parsed)};
}

}  // namespace

std::string SettingError::line() const {
    std::string shown = value;
    std::string note;
    // A 200-byte value is shown as its first 160 bytes plus " (first 160 of 200 bytes)". The cut
    // is made before quoting, so it counts raw bytes.
    if (shown.size() > shown_value_bytes) {
        shown.resize(shown_value_bytes);
        note = " (first " + std::to_string(shown_value_bytes) + " of " +
               std::to_string(value.size()) + " bytes)";
    }
    return variable + "=" + ipu_text::debug_quoted(shown) + note + ": " + problem;
}

std::optional<std::string> read_variable(const std::string& name) {
    // getenv's pointer can be invalidated by later changes to the environment, which is why the
    // text is copied at once.
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

Setting<std::optional<std::uint64_t>> decimal_setting(const std::string& name, std::uint64_t max) {
    return read_and_parse(name, [max](std::string_view text) { return parse_decimal(text, max); });
}

Setting<std::optional<std::uint64_t>> number_setting(const std::string& name, std::uint64_t max) {
    return read_and_parse(name, [max](std::string_view text) { return parse_number(text, max); });
}

Setting<std::optional<std::uint16_t>> tile_setting(const std::string& name) {
    return read_and_parse(name, parse_tile);
}

Setting<std::optional<std::vector<std::uint16_t>>> tile_list_setting(const std::string& name) {
    return read_and_parse(name, parse_tile_list);
}

Setting<std::optional<std::size_t>> choice_setting(const std::string& name,
                                                   std::span<const std::string_view> choices,
                                                   std::string_view what) {
    return read_and_parse(
        name, [choices, what](std::string_view text) { return parse_choice(text, choices, what); });
}

Setting<bool> switch_setting(const std::string& name) {
    const auto on = read_and_parse(name, parse_switch);
    IPU_TRY(on);
    // An unset switch is off; only the text "1" turns it on.
    return on->value_or(false);
}

SettingError setting_conflict(const std::string& name, std::string problem) {
    // A conflict between settings uses the same error form. An unset variable shows as an empty
    // value.
    return SettingError{name, read_variable(name).value_or(""), std::move(problem)};
}

}  // namespace ipu_settings
