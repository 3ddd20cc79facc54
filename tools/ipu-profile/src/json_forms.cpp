#include "ipu_profile/json_forms.hpp"

#include <unordered_set>

#include "append_in_place.hpp"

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

}  // namespace

std::string json_text(const Json& json, int indent) {
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    // At most six bytes a byte, for a control character.
    append_in_place(out, 6 * text.size() + 2, [text](char* at) {
        *at++ = '"';
        for (const char byte : text) {
            const auto c = static_cast<unsigned char>(byte);
            if (c >= 0x20 && c != '"' && c != '\\') {
                *at++ = byte;
                continue;
            }
            *at++ = '\\';
            switch (c) {
                case '"':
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
        *at++ = '"';
        return at;
    });
}

void append_metadata_json(std::string& out, std::span<const MetadataEntry> metadata) {
    if (!names_are_distinct(metadata)) {
        out += json_text(metadata_with_repeated_names(metadata));
        return;
    }
    out += '{';
    for (std::size_t i = 0; i < metadata.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        append_json_string(out, metadata[i].first);
        out += ':';
        append_json_string(out, metadata[i].second);
    }
    out += '}';
}

}  // namespace ipu_profile
