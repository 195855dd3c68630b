#pragma once

// Named readers and writers of the preference entries that several areas share,
// each with the default that applies when the entry is missing.

#include <QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

namespace quolva {

bool readAutoConnect();            // IS_AUTO_CONNECT, false
bool readAutoUpdateServer();       // IS_AUTO_UPDATE_SERVER, true
qint64 readAutoUpdateMinutes();    // auto_update_minutes, 660
bool isServerListFresh();          // TIME_SERVER younger than auto_update_minutes
bool readLoadBalanced();           // IS_LOAD_BALANCED, false
bool readOptimizeRouting();        // IS_OPTIMIZE_ROUTING, true
int readLoadBalanceProfile();      // LOAD_BALANCING_PROFILE_INDEX, 0 outside 0..2
int readPingMode();                // ping_used_connect, 1
int readDnsPreset();               // DNSCustom, 0 outside 0..3
int readSelectedServerIndex();     // DATA_INDEX, -1

QCoro::Task<bool> saveServerUpdateTime(qint64 msSinceEpoch);
QCoro::Task<bool> saveSubscribeInfo(const QString& jsonText);
QCoro::Task<bool> saveIsLoginWeb(bool value);

// DATA_LIST: a JSON array whose items are the JSON texts of the entries.
QCoro::Task<bool> saveServerList(const std::vector<std::string>& entryJsonTexts);
// The decoded array; empty when missing. A stored text that is not a JSON array
// also reads as empty.
nlohmann::ordered_json readServerList();

qint64 nowMs();

} // namespace quolva
