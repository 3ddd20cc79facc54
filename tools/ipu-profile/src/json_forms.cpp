#include "ipu_profile/json_forms.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

#include "append_in_place.hpp"
#include "special_bytes.hpp"

namespace ipu_profile {
namespace {

// Beyond this many entries, names are told apart by hashing rather than pairwise.
constexpr std::size_t kPairwiseNames = 8;

bool names_are_distinct(std::span<const MetadataEntry> metadata) {
    if (metadata.size() <= kPairwiseNames) {
        for (std::size_t i = 0; i < metadata.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (metadata[i].first == metadata[j].first) {
                    return false;
                }
            }
        }
        return true;
    }
    std::unordered_set<std::string_view> seen;
    for (const MetadataEntry& entry : metadata) {
        if (!seen.insert(entry.first).second) {
            return false;
        }
    }
    return true;
}

// Entries that share a name: built as JSON, as the arrays they become.
Json metadata_with_repeated_names(std::span<const MetadataEntry> metadata) {
    Json object = Json::object();
    for (const auto& [name, value] : metadata) {
        const auto found = object.find(name);
        if (found == object.end()) {
            object[std::string(name)] = value;
        } else {
            if (!found->is_array()) {
                *found = Json::array({*found});
            }
            found->push_back(value);
        }
    }
    return object;
}

char* put_quote(char* at, std::string_view quote) {
    for (const char c : quote) {
        *at++ = c;
    }
    return at;
}

// The most bytes put_json_string() writes for `text`: six a byte for a control
// character, or a backslash and a quote.
std::size_t json_string_bound(std::string_view text, std::string_view quote) {
    return std::max<std::size_t>(6, 1 + quote.size()) * text.size() + 2 * quote.size();
}

// Which bytes a JSON string cannot hold as they are: quotes, backslashes and control
// characters.
constexpr std::array<bool, 256> escaped_in_json = [] {
    std::array<bool, 256> escaped{};
    for (unsigned c = 0; c < 0x20; ++c) {
        escaped[c] = true;
    }
    escaped['"'] = true;
    escaped['\\'] = true;
    return escaped;
}();

// Whether a JSON string cannot hold some byte of `text` as it is.
bool needs_json_escape(std::string_view text) {
    return any_block(text, [](std::uint64_t block) {
        return block_test::below(block, 0x20) | block_test::equal(block, '"') |
               block_test::equal(block, '\\');
    });
}

// Writes `text` as a JSON string at `at`, each quote as `quote`; returns its end.
// Names and values rarely need an escape: one that needs none is copied whole.
char* put_json_string(char* at, std::string_view text, std::string_view quote) {
    static constexpr char hex[] = "0123456789abcdef";
    at = put_quote(at, quote);
    if (!needs_json_escape(text)) {
        std::memcpy(at, text.data(), text.size());
        return put_quote(at + text.size(), quote);
    }
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (!escaped_in_json[c]) {
            *at++ = byte;
            continue;
        }
        *at++ = '\\';
        switch (c) {
            case '"':
                at = put_quote(at, quote);
                break;
            case '\\':
                *at++ = byte;
                break;
            case '\b':
                *at++ = 'b';
                break;
            case '\f':
                *at++ = 'f';
                break;
            case '\n':
                *at++ = 'n';
                break;
            case '\r':
                *at++ = 'r';
                break;
            case '\t':
                *at++ = 't';
                break;
            default:
                *at++ = 'u';
                *at++ = '0';
                *at++ = '0';
                *at++ = hex[c >> 4];
                *at++ = hex[c & 0xf];
        }
    }
    return put_quote(at, quote);
}

}  // namespace

std::string json_text(const Json& json, int indent) {
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

void append_metadata_json(std::string& out, std::span<const MetadataEntry> metadata,
                          std::string_view quote) {
    if (!names_are_distinct(metadata)) {
        for (const char c : json_text(metadata_with_repeated_names(metadata))) {
            if (c == '"') {
                out += quote;
            } else {
                out += c;
            }
        }
        return;
    }
    // The whole object in one go: braces, a colon or comma per entry, and the strings.
    std::size_t most = 2 + 2 * metadata.size();
    for (const auto& [name, value] : metadata) {
        most += json_string_bound(name, quote) + json_string_bound(value, quote);
    }
    append_in_place(out, most, [&](char* at) {
        *at++ = '{';
        for (std::size_t i = 0; i < metadata.size(); ++i) {
            if (i > 0) {
                *at++ = ',';
            }
            at = put_json_string(at, metadata[i].first, quote);
            *at++ = ':';
            at = put_json_string(at, metadata[i].second, quote);
        }
        *at++ = '}';
        return at;
    });
}

}  // namespace ipu_profile
