/*
 * Builds DNS sections and turns JSON values into text for the configuration builder. The ordered
 * JSON type keeps members in insertion order, through null removal and into the written text.
 */
#include "ConfigMessages.h"
#include "NodeConfigDocument.h"
#include "StoredSettings.h"

#include <array>

namespace quolva {

using Json = nlohmann::ordered_json;

ConfigFormatError::ConfigFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}

Json dnsSectionForPreset(int preset) {
    static const std::array<std::array<const char*, 2>, 4> kServers = {{
        {"8.8.8.8", "8.8.4.4"},
        {"1.1.1.1", "1.0.0.1"},
        {"94.140.14.14", "94.140.15.15"},
        {"9.9.9.9", "149.112.112.112"},
    }};
    const auto& pair = kServers[preset >= 0 && preset <= 3 ? std::size_t(preset) : 0];
    Json section = Json::object();
    section["servers"] = Json::array({pair[0], pair[1]});
    return section;
}

Json dnsSectionForPreset() {
    return dnsSectionForPreset(readDnsPreset());
}

Json dropNullValues(const Json& value) {
    return dropNullValues(Json(value));
}

// The kept members are reserved up front: a growing object copies its members
// (their keys are const, so a move is not noexcept), children and all.
Json dropNullValues(Json&& value) {
    if (value.is_object()) {
        auto& members = value.get_ref<Json::object_t&>();
        Json out = Json::object();
        auto& kept = out.get_ref<Json::object_t&>();
        kept.reserve(members.size());
        for (auto& [key, member] : members) {
            // Nulls are tested before descending, so {"a":null,"b":{"c":null}} becomes {"b":{}}:
            // an emptied object stays.
            if (!member.is_null())
                kept.emplace_back(key, dropNullValues(std::move(member)));
        }
        return out;
    }
    if (value.is_array()) {
        auto& items = value.get_ref<Json::array_t&>();
        Json out = Json::array();
        auto& kept = out.get_ref<Json::array_t&>();
        kept.reserve(items.size());
        for (Json& item : items) {
            // Later items move up: [1,null,2] becomes [1,2].
            if (!item.is_null())
                kept.push_back(dropNullValues(std::move(item)));
        }
        return out;
    }
    // A null passed in at the top level comes back as null.
    return std::move(value);
}

bool isJsonText(const QString& text) {
    return Json::accept(text.toStdString());
}

QString jsonText(const Json& value, int indent) {
    // Invalid UTF-8 is replaced instead of making dump() throw.
    return QString::fromStdString(value.dump(indent, ' ', false, Json::error_handler_t::replace));
}

} // namespace quolva
