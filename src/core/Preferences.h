#pragma once

// Named readers and writers of the preference entries that several areas share,
// each with the default that applies when the entry is missing. The user's
// settings are read and written in src/settings (StoredSettings.h).

#include <QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace quolva {

int readSelectedServerIndex();                // DATA_INDEX, -1
std::optional<qint64> readServerUpdateTime(); // TIME_SERVER, none

QCoro::Task<bool> saveSelectedServerIndex(int index);
QCoro::Task<bool> saveServerUpdateTime(qint64 msSinceEpoch);
QCoro::Task<bool> saveSubscribeInfo(const QString& jsonText);
QCoro::Task<bool> saveIsLoginWeb(bool value);

// DATA_LIST: a JSON array whose items are the JSON texts of the entries.
QCoro::Task<bool> saveServerList(const std::vector<std::string>& entryJsonTexts);
// The decoded array; empty when missing. A stored text that is not a JSON array
// also reads as empty.
nlohmann::ordered_json readServerList();

qint64 nowMs();

// Whether a stored moment lies less than `limitMs` before `now` (both ms since the
// epoch). One after `now` is not recent: the clock has been set back since, and the
// time that has passed is unknown.
bool isWithin(qint64 stampMs, qint64 now, qint64 limitMs);

} // namespace quolva
