/*
 * Picks the Linux entry out of the backend's update list and converts update details to and from a
 * QVariantMap. Optional texts stay absent throughout: a missing member gives an empty optional,
 * which is left out of the map and read back as empty.
 */
#include "AppUpdateInfo.h"

namespace quolva {

namespace {

using Json = nlohmann::ordered_json;

// The text member, none when missing or null; false when it holds another type.
bool readText(const Json& entry, const char* key, std::optional<QString>& out) {
    const auto it = entry.find(key);
    // Leaves the output untouched and still succeeds, so only a member of the wrong type spoils
    // the entry.
    if (it == entry.end() || it->is_null())
        return true;
    if (!it->is_string())
        return false;
    out = QString::fromStdString(it->get<std::string>());
    return true;
}

void putText(QVariantMap& map, const char* key, const std::optional<QString>& value) {
    if (value)
        map.insert(QLatin1String(key), *value);
}

std::optional<QString> takeText(const QVariantMap& map, const char* key) {
    const auto it = map.constFind(QLatin1String(key));
    // Invalid and null variants count as missing, which keeps them from turning into empty texts.
    if (it == map.constEnd() || !it->isValid() || it->isNull())
        return std::nullopt;
    return it->toString();
}

} // namespace

QVariantMap AppUpdateInfo::toVariantMap() const {
    QVariantMap map{{QStringLiteral("versionCode"), versionCode}};
    putText(map, "versionName", versionName);
    putText(map, "link", link);
    putText(map, "sha256", sha256);
    putText(map, "page", page);
    return map;
}

AppUpdateInfo AppUpdateInfo::fromVariantMap(const QVariantMap& map) {
    AppUpdateInfo info;
    // A map without the key gives version code 0.
    info.versionCode = map.value(QStringLiteral("versionCode")).toLongLong();
    info.versionName = takeText(map, "versionName");
    info.link = takeText(map, "link");
    info.sha256 = takeText(map, "sha256");
    info.page = takeText(map, "page");
    return info;
}

// The first Linux entry decides, even when a later one is higher: with Android 50, Linux 42 and
// Linux 60 in the list, the result is 42. Elements after it are not looked at.
std::optional<AppUpdateInfo> linuxUpdateEntry(const Json& answer) {
    if (!answer.is_array())
        return std::nullopt;
    for (const Json& element : answer) {
        // An element that is not an object makes the whole answer malformed.
        if (!element.is_object())
            return std::nullopt;
        const auto device = element.find("device");
        // An element with no device text is skipped like one for another platform; the comparison
        // is exact, so "linux" does not match.
        if (device == element.end() || !device->is_string() || device->get<std::string>() != "Linux")
            continue;
        const auto code = element.find("version_code");
        // The code must be a JSON integer; "42" in quotes and 42.0 are both refused, and the
        // search does not move on to another entry.
        if (code == element.end() || !code->is_number_integer())
            return std::nullopt;
        AppUpdateInfo info;
        info.versionCode = code->get<qint64>();
        // One wrongly typed text discards the entire entry rather than just that member.
        if (!readText(element, "version_name", info.versionName) || !readText(element, "link", info.link) ||
            !readText(element, "sha256", info.sha256) || !readText(element, "page", info.page))
            return std::nullopt;
        return info;
    }
    return std::nullopt;
}

} // namespace quolva
