#pragma once

// One entry of the backend's update list, as the update check hands it to the update
// screen, and the reading of the list.

#include <QString>
#include <QVariantMap>
#include <nlohmann/json.hpp>
#include <optional>

namespace quolva {

struct AppUpdateInfo {
    std::optional<QString> versionName;
    qint64 versionCode = 0;
    std::optional<QString> link;   // the installer package
    std::optional<QString> sha256; // its expected digest, in hexadecimal
    std::optional<QString> page;   // the download page of a manual update

    // The screen's properties carry it as a map; absent texts are left out.
    QVariantMap toVariantMap() const;
    static AppUpdateInfo fromVariantMap(const QVariantMap& map);
};

// The first entry whose "device" is exactly "Linux", read into an AppUpdateInfo. None when
// the answer is not an array, has no such entry, or that entry is not an object, lacks an
// integer version_code or holds a text field of another type.
std::optional<AppUpdateInfo> linuxUpdateEntry(const nlohmann::ordered_json& answer);

} // namespace quolva
