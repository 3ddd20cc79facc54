#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace ipu_profile {

// JSON with its members kept in the order they were added.
using Json = nlohmann::ordered_json;

// `json` as text, compact unless `indent` is 0 or more. Text that is not valid
// UTF-8 is written with replacement characters instead of failing.
std::string json_text(const Json& json, int indent = -1);

// A metadata entry's name and value.
using MetadataEntry = std::pair<std::string_view, std::string_view>;

// Appends a step's metadata to `out` as one JSON object, entries in the profile's
// order, exactly as json_text() writes it. A name that occurs more than once maps to
// the array of its values, so nothing is lost. The texts must be valid UTF-8. Every
// quote of the JSON text is written as `quote`: "\"" gives the JSON as it is, "\"\""
// the JSON as it stands inside a quoted CSV field.
void append_metadata_json(std::string& out, std::span<const MetadataEntry> metadata,
                          std::string_view quote = "\"");

}  // namespace ipu_profile
