#include "Preferences.h"

#include "OutsideJson.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"

#include <QDateTime>

namespace quolva {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

int readSelectedServerIndex() { return int(readIntPref(prefs::kDataIndex).value_or(-1)); }

std::optional<qint64> readServerUpdateTime() {
    return readIntPref(prefs::kTimeServer);
}

QCoro::Task<bool> saveSelectedServerIndex(int index) {
    const QString key = QString::fromLatin1(prefs::kDataIndex);
    const bool written = co_await setIntPref(key, index);
    co_return written;
}

QCoro::Task<bool> saveServerUpdateTime(qint64 msSinceEpoch)
{
    co_return co_await setIntPref(prefs::kTimeServer, msSinceEpoch);
}

QCoro::Task<bool> saveSubscribeInfo(const QString& jsonText)
{
    co_return co_await setEncryptedString(prefs::kSubscribeInfo, jsonText);
}

QCoro::Task<bool> saveIsLoginWeb(bool value)
{
    co_return co_await setBoolPref(prefs::kIsLoginWeb, value);
}

QCoro::Task<bool> saveServerList(const std::vector<std::string>& entryJsonTexts)
{
    const nlohmann::ordered_json array(entryJsonTexts);
    co_return co_await setEncryptedString(prefs::kDataList, QString::fromStdString(array.dump()));
}

nlohmann::ordered_json readServerList()
{
    const auto text = readEncryptedString(prefs::kDataList);
    if (!text)
        return nlohmann::ordered_json::array();
    auto doc = parseOutsideJson(*text);
    if (!doc.is_array())
        return nlohmann::ordered_json::array();
    return doc;
}

} // namespace quolva
