/*
 * Reads and writes single settings in the preference store, giving each reader its own default or
 * range. The save functions all pass through writeEntry, which picks the store call from the
 * value's type and reports whether the write succeeded. Type and key therefore have to agree with
 * the matching reader: a text entry is read back with readEncryptedString, a number with
 * readIntPref.
 */
#include "StoredSettings.h"

#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "Preferences.h"

#include <type_traits>

namespace quolva {

namespace {
// Both bounds are allowed, and a value outside them gives the default, not the nearest bound: with
// the range 0 to 3 and default 0, a stored 3 stays 3 and a stored 4 reads as 0.
int readIntInRange(const char* name, int defaultValue, int low, int high) {
    const auto value = readIntPref(QString::fromLatin1(name));
    if (!value || *value < low || *value > high)
        return defaultValue;
    return int(*value);
}

// Text values are enciphered, integers and truth values stored plain. The
// parameters are copies: they live in this frame for the whole write.
template <typename T> QCoro::Task<bool> writeEntry(const char* name, T value) {
    const QString key = QString::fromLatin1(name);
    bool written = false;
    // The choice has to be made with if constexpr: a plain if would compile every branch for every
    // type, and a QString cannot be cast to qint64.
    if constexpr (std::is_same_v<T, bool>)
        written = co_await setBoolPref(key, value);
    else if constexpr (std::is_same_v<T, QString>)
        written = co_await setEncryptedString(key, value);
    else
        written = co_await setIntPref(key, qint64(value));
    co_return written;
}
} // namespace

bool readAutoConnect() {
    return readBoolPref(prefs::kIsAutoConnect, false);
}
bool readAutoUpdateServer() {
    return readBoolPref(prefs::kIsAutoUpdateServer, true);
}
qint64 readAutoUpdateMinutes() {
    return readIntPref(prefs::kAutoUpdateMinutes).value_or(660);
}
bool readLoadBalanced() {
    return readBoolPref(prefs::kIsLoadBalanced, false);
}
bool readOptimizeRouting() {
    return readBoolPref(prefs::kIsOptimizeRouting, true);
}
int readLoadBalanceProfile() {
    return readIntInRange(prefs::kLoadBalancingProfileIndex, 0, 0, 2);
}
int readPingMode() {
    return int(readIntPref(prefs::kPingUsedConnect).value_or(1));
}
int readDnsPreset() {
    return readIntInRange(prefs::kDnsCustom, 0, 0, 3);
}
std::optional<QString> readThemeName() {
    return readEncryptedString(prefs::kTheme);
}
std::optional<QString> readLocaleCode() {
    return readEncryptedString(prefs::kLocale);
}

// A missing entry reads as the empty text.
ConnectionType readConnectionType() {
    // The empty text matches no type name, so a missing entry ends up as systemProxy.
    return parseConnectionType(readEncryptedString(prefs::kConnectionType).value_or(QString()));
}

bool isServerListFresh() {
    const auto stamp = readServerUpdateTime();
    if (!stamp)
        return false;
    // The setting is in minutes and the comparison in milliseconds: the default 660 gives
    // 39600000, which is 11 hours. Without a recorded update time the list is not fresh.
    return isWithin(*stamp, nowMs(), readAutoUpdateMinutes() * 60000);
}

QCoro::Task<bool> saveAutoConnect(bool on) {
    return writeEntry(prefs::kIsAutoConnect, on);
}
QCoro::Task<bool> saveAutoUpdateServer(bool on) {
    return writeEntry(prefs::kIsAutoUpdateServer, on);
}
QCoro::Task<bool> saveAutoUpdateMinutes(qint64 minutes) {
    return writeEntry(prefs::kAutoUpdateMinutes, minutes);
}
QCoro::Task<bool> saveLoadBalanced(bool on) {
    return writeEntry(prefs::kIsLoadBalanced, on);
}
QCoro::Task<bool> saveOptimizeRouting(bool on) {
    return writeEntry(prefs::kIsOptimizeRouting, on);
}
QCoro::Task<bool> saveLoadBalanceProfile(int index) {
    return writeEntry(prefs::kLoadBalancingProfileIndex, index);
}
QCoro::Task<bool> savePingMode(int mode) {
    return writeEntry(prefs::kPingUsedConnect, mode);
}
QCoro::Task<bool> saveDnsPreset(int preset) {
    return writeEntry(prefs::kDnsCustom, preset);
}
// The reference need not outlive this call, because writeEntry takes its own copy of the text
// before the write begins.
QCoro::Task<bool> saveThemeName(const QString& name) {
    return writeEntry(prefs::kTheme, name);
}
QCoro::Task<bool> saveLocaleCode(const QString& code) {
    return writeEntry(prefs::kLocale, code);
}

QCoro::Task<bool> saveConnectionType(ConnectionType type) {
    return writeEntry(prefs::kConnectionType, connectionTypeName(type));
}

} // namespace quolva
