#pragma once

// The stored user settings, read from and written to the preference store. Each
// reader applies the default (and range) that holds when the entry is missing or
// out of range, and reads the store at the moment of the call. Code that has the
// app's settings model reads through it; these serve the model and code without one.

#include "ConnectionType.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace quolva {

bool readAutoConnect();                  // IS_AUTO_CONNECT, false
bool readAutoUpdateServer();             // IS_AUTO_UPDATE_SERVER, true
qint64 readAutoUpdateMinutes();          // auto_update_minutes, 660
bool isServerListFresh();                // TIME_SERVER younger than auto_update_minutes
bool readLoadBalanced();                 // IS_LOAD_BALANCED, false
bool readOptimizeRouting();              // IS_OPTIMIZE_ROUTING, true
int readLoadBalanceProfile();            // LOAD_BALANCING_PROFILE_INDEX, 0 outside 0..2
int readPingMode();                      // ping_used_connect, 1
int readDnsPreset();                     // DNSCustom, 0 outside 0..3
ConnectionType readConnectionType();     // CONNECTION_TYPE, systemProxy for anything else
std::optional<QString> readThemeName();  // KEY_THEME as stored
std::optional<QString> readLocaleCode(); // KEY_LOCALE as stored

QCoro::Task<bool> saveAutoConnect(bool on);
QCoro::Task<bool> saveAutoUpdateServer(bool on);
QCoro::Task<bool> saveAutoUpdateMinutes(qint64 minutes);
QCoro::Task<bool> saveLoadBalanced(bool on);
QCoro::Task<bool> saveOptimizeRouting(bool on);
QCoro::Task<bool> saveLoadBalanceProfile(int index);
QCoro::Task<bool> savePingMode(int mode);
QCoro::Task<bool> saveDnsPreset(int preset);
QCoro::Task<bool> saveConnectionType(ConnectionType type);
QCoro::Task<bool> saveThemeName(const QString& name);
QCoro::Task<bool> saveLocaleCode(const QString& code);

} // namespace quolva
