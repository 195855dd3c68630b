#include "PreferenceStore.h"

#include "PreferenceKeys.h"
#include "PrefsCipher.h"

#include <QCoroFuture>
#include <QtConcurrent>

namespace quolva {

namespace {
std::unique_ptr<PreferenceStore> g_store;
std::optional<QFuture<std::optional<PlatformStore::Map>>> g_opening;
QString g_openingPath;
} // namespace

PreferenceStore* PreferenceStore::instance()
{
    return g_store.get();
}

PreferenceStore::PreferenceStore(std::unique_ptr<PlatformStore> platform) : m_platform(std::move(platform)) {}

QString PreferenceStore::storedKey(const QString& name)
{
    return encryptPrefText(name);
}

QCoro::Task<bool> PreferenceStore::reload()
{
    PlatformStore* platform = m_platform.get();
    auto map = co_await QtConcurrent::run([platform] { return platform->readAll(); });
    if (!map)
        co_return false;
    m_memory = std::move(*map);
    co_return true;
}

std::optional<QString> PreferenceStore::readEncryptedString(const QString& name) const
{
    const auto it = m_memory.find(storedKey(name));
    if (it == m_memory.end() || it->second.typeId() != QMetaType::QString)
        return std::nullopt;
    return prefsCipher().decrypt(it->second.toString());
}

std::optional<qint64> PreferenceStore::readIntPref(const QString& name) const
{
    const auto it = m_memory.find(storedKey(name));
    if (it == m_memory.end() || it->second.typeId() != QMetaType::LongLong)
        return std::nullopt;
    return it->second.toLongLong();
}

bool PreferenceStore::readBoolPref(const QString& name, bool defaultValue) const
{
    const auto it = m_memory.find(storedKey(name));
    if (it == m_memory.end() || it->second.typeId() != QMetaType::Bool)
        return defaultValue;
    return it->second.toBool();
}

bool PreferenceStore::writeThrough(const QString& name, const QVariant& value)
{
    const QString key = storedKey(name);
    if (value.isValid())
        m_memory[key] = value;
    else
        m_memory.erase(key);
    return m_platform->write(key, value);
}

QCoro::Task<bool> PreferenceStore::setEncryptedString(const QString& name, const QString& text)
{
    co_return writeThrough(name, encryptPrefText(text));
}

QCoro::Task<bool> PreferenceStore::setIntPref(const QString& name, qint64 value)
{
    co_return writeThrough(name, QVariant::fromValue<qint64>(value));
}

QCoro::Task<bool> PreferenceStore::setBoolPref(const QString& name, bool value)
{
    co_return writeThrough(name, value);
}

QCoro::Task<bool> PreferenceStore::remove(const QString& name)
{
    co_return writeThrough(name, QVariant());
}

QCoro::Task<PreferenceStore*> openPreferenceStore(const QString& filePath)
{
    if (g_store)
        co_return g_store.get();
    if (!g_opening) {
        const QString path = filePath.isEmpty() ? PlatformStore::defaultFilePath() : filePath;
        g_opening = QtConcurrent::run([path] { return PlatformStore(path).readAll(); });
        g_openingPath = path;
    }
    const QFuture<std::optional<PlatformStore::Map>> opening = *g_opening;
    const QString path = g_openingPath;
    auto map = co_await opening;
    if (g_store)
        co_return g_store.get();
    g_opening.reset();
    if (!map)
        co_return nullptr;
    g_store = std::make_unique<PreferenceStore>(std::make_unique<PlatformStore>(path));
    g_store->replaceMemory(std::move(*map));
    co_return g_store.get();
}

QCoro::Task<bool> reloadPreferences()
{
    if (!g_store)
        co_return false;
    co_return co_await g_store->reload();
}

void resetPreferenceStoreForTesting()
{
    g_store.reset();
    g_opening.reset();
}

std::optional<QString> readEncryptedString(const QString& name)
{
    return g_store ? g_store->readEncryptedString(name) : std::nullopt;
}

QCoro::Task<bool> setEncryptedString(const QString& name, const QString& text)
{
    if (!g_store)
        co_return false;
    co_return co_await g_store->setEncryptedString(name, text);
}

std::optional<qint64> readIntPref(const QString& name)
{
    return g_store ? g_store->readIntPref(name) : std::nullopt;
}

QCoro::Task<bool> setIntPref(const QString& name, qint64 value)
{
    if (!g_store)
        co_return false;
    co_return co_await g_store->setIntPref(name, value);
}

bool readBoolPref(const QString& name, bool defaultValue)
{
    return g_store ? g_store->readBoolPref(name, defaultValue) : defaultValue;
}

QCoro::Task<bool> setBoolPref(const QString& name, bool value)
{
    if (!g_store)
        co_return false;
    co_return co_await g_store->setBoolPref(name, value);
}

QCoro::Task<> removeAuthToken()
{
    if (g_store)
        co_await g_store->remove(prefs::kAuthData);
}

} // namespace quolva
