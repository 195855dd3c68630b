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
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            Json cleaned = dropNullValues(it.value());
            if (!cleaned.is_null())
                out[it.key()] = std::move(cleaned);
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& item : value) {
            if (!item.is_null())
                out.push_back(dropNullValues(item));
        }
        return out;
    }
    return value;
}

bool isJsonText(const QString& text) {
    return Json::accept(text.toStdString());
}

QString jsonText(const Json& value, int indent) {
    return QString::fromStdString(value.dump(indent, ' ', false, Json::error_handler_t::replace));
}

} // namespace quolva
