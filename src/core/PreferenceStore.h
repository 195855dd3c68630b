#pragma once

#include "PlatformStore.h"
#include "PrefsCipher.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace quolva {

// The one shared, in-memory copy of the user's preferences. Key names and text
// values are enciphered (see PrefsCipher.h); integers and truth values are stored
// plain under the enciphered key. Reads are lookups in memory; a write updates
// memory at once and then the platform store, and reports whether that worked.
// Text values still enciphered with the fixed vector of older versions are read,
// and the next write enciphers every one of them anew.
class PreferenceStore {
public:
    // The shared instance; null until openPreferenceStore has completed.
    static PreferenceStore* instance();

    explicit PreferenceStore(std::unique_ptr<PlatformStore> platform);

    QCoro::Task<bool> reload();

    std::optional<QString> readEncryptedString(const QString& name) const;
    QCoro::Task<bool> setEncryptedString(const QString& name, const QString& text);
    std::optional<qint64> readIntPref(const QString& name) const;
    QCoro::Task<bool> setIntPref(const QString& name, qint64 value);
    bool readBoolPref(const QString& name, bool defaultValue = false) const;
    QCoro::Task<bool> setBoolPref(const QString& name, bool value);
    QCoro::Task<bool> remove(const QString& name);

    static QString storedKey(const QString& name);

    PlatformStore& platform() { return *m_platform; }
    void replaceMemory(PlatformStore::Map map);
    std::size_t entryCount() const { return m_memory.size(); }

    // Where a stored file that could not be read was moved at the opening; empty
    // when it was whole. Cleared once taken, so the user hears of it once.
    QString takeDamagedCopy();
    void setDamagedCopy(QString path) { m_damagedCopy = std::move(path); }

private:
    bool writeThrough(const QString& name, const QVariant& value);
    void addFreshIvUpgrades(PlatformStore::Map& changes) const;
    PlatformStore::Map::const_iterator findEntry(const QString& name) const;

    std::unique_ptr<PlatformStore> m_platform;
    PlatformStore::Map m_memory;
    bool m_mayHoldFixedIvValues = true;
    // The form the last value read was found in: a file of older versions holds every
    // value in the fixed form, a newer one none, so each value is deciphered once.
    mutable CipherForm m_expectedForm = CipherForm::freshIv;
    QString m_damagedCopy;
};

// Opens the shared store at the default location (or the given file) and loads
// every value. Callers that overlap share one opening; a failed opening is
// forgotten so the next call starts afresh.
QCoro::Task<PreferenceStore*> openPreferenceStore(const QString& filePath = {});
// Re-reads the shared store from disk.
QCoro::Task<bool> reloadPreferences();
// Drops the shared instance (tests only).
void resetPreferenceStoreForTesting();

// Shorthands on the shared instance.
std::optional<QString> readEncryptedString(const QString& name);
QCoro::Task<bool> setEncryptedString(const QString& name, const QString& text);
std::optional<qint64> readIntPref(const QString& name);
QCoro::Task<bool> setIntPref(const QString& name, qint64 value);
bool readBoolPref(const QString& name, bool defaultValue = false);
QCoro::Task<bool> setBoolPref(const QString& name, bool value);
QCoro::Task<> removeAuthToken();

} // namespace quolva
