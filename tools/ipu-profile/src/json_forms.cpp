#include "ipu_profile/json_forms.hpp"

namespace ipu_profile {

std::string json_text(const Json& json, int indent) {
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

void add_metadata(Json& object, std::string_view name, std::string_view value) {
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

Json metadata_json(const std::vector<ipu_package::ProfileMetadata>& metadata) {
    Json object = Json::object();
    for (const ipu_package::ProfileMetadata& entry : metadata) {
        add_metadata(object, entry.name, entry.value);
    }
    return object;
}

Json metadata_json(capnp::List<ipu_package::profile_capnp::MetadataEntry>::Reader metadata) {
    Json object = Json::object();
    for (const auto entry : metadata) {
        add_metadata(object, ipu_package::text_of(entry.getName()),
                     ipu_package::text_of(entry.getValue()));
    }
    return object;
}

}  // namespace ipu_profile
