/*
 * Ties shared preference entries to their key and kind of storage: integer, truth value or
 * enciphered text. Reads come straight from memory and give their fallback while the store is not
 * open; saves await the shared store and pass on whether the write worked.
 */
#include "Preferences.h"

#include "OutsideJson.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"

#include <QDateTime>

namespace quolva {

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

bool isWithin(qint64 stampMs, qint64 now, qint64 limitMs) {
    const qint64 passed = now - stampMs;
    // With now 10000 and a limit of 5000, a stamp of 6000 is recent (4000 passed), 5000 is not
    // (the limit itself is excluded), and 11000 is not (-1000).
    return passed >= 0 && passed < limitMs;
}

int readSelectedServerIndex() {
    return int(readIntPref(prefs::kDataIndex).value_or(-1));
}

std::optional<qint64> readServerUpdateTime() {
    return readIntPref(prefs::kTimeServer);
}

QCoro::Task<bool> saveSelectedServerIndex(int index) {
    const QString key = QString::fromLatin1(prefs::kDataIndex);
    const bool written = co_await setIntPref(key, index);
    co_return written;
}

QCoro::Task<bool> saveServerUpdateTime(qint64 msSinceEpoch) {
    const bool written = co_await setIntPref(prefs::kTimeServer, msSinceEpoch);
    co_return written;
}

QCoro::Task<bool> saveSubscribeInfo(const QString& jsonText) {
    const bool written = co_await setEncryptedString(prefs::kSubscribeInfo, jsonText);
    co_return written;
}

QCoro::Task<bool> saveIsLoginWeb(bool value) {
    const bool written = co_await setBoolPref(prefs::kIsLoginWeb, value);
    co_return written;
}

QCoro::Task<bool> saveServerList(const std::vector<std::string>& entryJsonTexts) {
    // Each text becomes a JSON string inside the array, not an object, so whoever reads the list
    // must parse each item again.
    const nlohmann::ordered_json array(entryJsonTexts);
    const bool written = co_await setEncryptedString(prefs::kDataList, QString::fromStdString(array.dump()));
    co_return written;
}

nlohmann::ordered_json readServerList() {
    const auto text = readEncryptedString(prefs::kDataList);
    if (!text)
        return nlohmann::ordered_json::array();
    auto doc = parseOutsideJson(*text);
    // A discarded value is no array either, so broken or too deeply nested text ends here too.
    if (!doc.is_array())
        return nlohmann::ordered_json::array();
    return doc;
}

} // namespace quolva
