#include "Preferences.h"

#include "PreferenceKeys.h"
#include "PreferenceStore.h"

#include <QDateTime>

namespace quolva {

namespace {
int readIntInRange(const char* name, int defaultValue, int low, int high)
{
    const auto value = readIntPref(QString::fromLatin1(name));
    if (!value || *value < low || *value > high)
        return defaultValue;
    return int(*value);
}
} // namespace

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

bool readAutoConnect() { return readBoolPref(prefs::kIsAutoConnect, false); }
bool readAutoUpdateServer() { return readBoolPref(prefs::kIsAutoUpdateServer, true); }
qint64 readAutoUpdateMinutes() { return readIntPref(prefs::kAutoUpdateMinutes).value_or(660); }
bool readLoadBalanced() { return readBoolPref(prefs::kIsLoadBalanced, false); }
bool readOptimizeRouting() { return readBoolPref(prefs::kIsOptimizeRouting, true); }
int readLoadBalanceProfile() { return readIntInRange(prefs::kLoadBalancingProfileIndex, 0, 0, 2); }
int readPingMode() { return int(readIntPref(prefs::kPingUsedConnect).value_or(1)); }
int readDnsPreset() { return readIntInRange(prefs::kDnsCustom, 0, 0, 3); }
int readSelectedServerIndex() { return int(readIntPref(prefs::kDataIndex).value_or(-1)); }

bool isServerListFresh()
{
    const auto stamp = readIntPref(prefs::kTimeServer);
    if (!stamp)
        return false;
    return nowMs() - *stamp < readAutoUpdateMinutes() * 60000;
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
    auto doc = nlohmann::ordered_json::parse(text->toStdString(), nullptr, false);
    if (!doc.is_array())
        return nlohmann::ordered_json::array();
    return doc;
}

} // namespace quolva
