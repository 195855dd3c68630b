/*
 * Keeps the file's entries, still enciphered, in a map, answers reads from it and sends changes
 * through writeThrough() to the platform store. openPreferenceStore() reads the file on a worker
 * thread, and the first waiting caller to resume builds the shared instance that the others then
 * return. The free functions at the end forward to that instance; while it is null, reads give
 * none or the default and writes give false. The map and the globals carry no lock.
 */
#include "PreferenceStore.h"

#include "PreferenceKeys.h"
#include "PrefsCipher.h"

#include <QCoroFuture>
#include <QtConcurrent>

namespace quolva {

namespace {
std::unique_ptr<PreferenceStore> g_store;
// What the worker hands back. Its PlatformStore ends with the job, so the path of the damaged copy
// has to travel along.
struct Opening {
    std::optional<PlatformStore::Map> map;
    QString damagedCopy;
};
// Set while an opening is under way. Copies of a QFuture share one result, so several callers can
// await the same job.
std::optional<QFuture<Opening>> g_opening;
QString g_openingPath;
} // namespace

PreferenceStore* PreferenceStore::instance() {
    return g_store.get();
}

PreferenceStore::PreferenceStore(std::unique_ptr<PlatformStore> platform) : m_platform(std::move(platform)) {}

// Needs the fixed vector: with a fresh one the same name would give another key each time and no
// lookup would match.
QString PreferenceStore::storedKey(const QString& name) {
    return encryptPrefText(name);
}

// A map from disk may hold values in the fixed form again, so the upgrade flag is raised with each
// replacement.
void PreferenceStore::replaceMemory(PlatformStore::Map map) {
    m_memory = std::move(map);
    m_mayHoldFixedIvValues = true;
    m_expectedForm = CipherForm::freshIv;
}

QString PreferenceStore::takeDamagedCopy() {
    return std::exchange(m_damagedCopy, QString());
}

QCoro::Task<bool> PreferenceStore::reload() {
    // The worker uses a bare pointer, so this store must outlive the call. A failed read leaves
    // memory as it was.
    PlatformStore* platform = m_platform.get();
    const auto readAll = [platform] { return platform->readAll(); };
    auto map = co_await QtConcurrent::run(readAll);
    if (!map)
        co_return false;
    replaceMemory(std::move(*map));
    co_return true;
}

PlatformStore::Map::const_iterator PreferenceStore::findEntry(const QString& name) const {
    // An empty store (the first start) holds no key: none to encipher, and the
    // cipher library stays untouched until the first write.
    if (m_memory.empty())
        return m_memory.end();
    return m_memory.find(storedKey(name));
}

std::optional<QString> PreferenceStore::readEncryptedString(const QString& name) const {
    const auto it = findEntry(name);
    if (it == m_memory.end() || it->second.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString stored = it->second.toString();
    const auto opened = prefsCipher().openStored(stored, m_expectedForm);
    // Text that opens in neither form is returned as it is stored, not reported as missing.
    if (!opened)
        return stored;
    // With ten values in the fixed form, the first read takes two attempts and the other nine one
    // each: at most eleven instead of twenty.
    m_expectedForm = opened->form;
    return QString::fromUtf8(opened->plain);
}

std::optional<qint64> PreferenceStore::readIntPref(const QString& name) const {
    const auto it = findEntry(name);
    // setIntPref() and the platform store both produce qint64, which is LongLong here. An entry of
    // another type counts as missing.
    if (it == m_memory.end() || it->second.typeId() != QMetaType::LongLong)
        return std::nullopt;
    return it->second.toLongLong();
}

bool PreferenceStore::readBoolPref(const QString& name, bool defaultValue) const {
    const auto it = findEntry(name);
    if (it == m_memory.end() || it->second.typeId() != QMetaType::Bool)
        return defaultValue;
    return it->second.toBool();
}

void PreferenceStore::addFreshIvUpgrades(PlatformStore::Map& changes) const {
    const AesGcmCipher& cipher = prefsCipher();
    for (const auto& [key, value] : m_memory) {
        // A key already in changes is skipped, so the caller's new value or removal wins over the
        // upgrade of the old one.
        if (value.typeId() != QMetaType::QString || changes.count(key))
            continue;
        const auto opened = cipher.openStored(value.toString(), m_expectedForm);
        if (opened)
            m_expectedForm = opened->form;
        if (opened && opened->form == CipherForm::fixedIv)
            changes.emplace(key, encryptPrefValue(QString::fromUtf8(opened->plain)));
    }
}

bool PreferenceStore::writeThrough(const QString& name, const QVariant& value) {
    PlatformStore::Map changes{{storedKey(name), value}};
    // The scan deciphers text values throughout the map, so it runs only until the first
    // successful write after a load.
    if (m_mayHoldFixedIvValues)
        addFreshIvUpgrades(changes);
    for (const auto& [key, change] : changes) {
        if (change.isValid())
            m_memory[key] = change;
        else
            m_memory.erase(key);
    }
    // Runs on the calling thread: the setters are coroutines but contain no co_await, so they
    // finish without suspending. On failure memory keeps the new value while the file keeps the
    // old.
    const bool written = m_platform->write(changes);
    if (written) {
        m_mayHoldFixedIvValues = false;
        m_expectedForm = CipherForm::freshIv;
    }
    return written;
}

QCoro::Task<bool> PreferenceStore::setEncryptedString(const QString& name, const QString& text) {
    co_return writeThrough(name, encryptPrefValue(text));
}

QCoro::Task<bool> PreferenceStore::setIntPref(const QString& name, qint64 value) {
    co_return writeThrough(name, QVariant::fromValue<qint64>(value));
}

QCoro::Task<bool> PreferenceStore::setBoolPref(const QString& name, bool value) {
    co_return writeThrough(name, value);
}

QCoro::Task<bool> PreferenceStore::remove(const QString& name) {
    co_return writeThrough(name, QVariant());
}

// Once the store exists or an opening is running, filePath is not looked at.
QCoro::Task<PreferenceStore*> openPreferenceStore(const QString& filePath) {
    if (g_store)
        co_return g_store.get();
    if (!g_opening) {
        const QString path = filePath.isEmpty() ? PlatformStore::defaultFilePath() : filePath;
        g_opening = QtConcurrent::run([path] {
            PlatformStore platform(path);
            auto map = platform.load();
            return Opening{std::move(map), platform.damagedCopy()};
        });
        g_openingPath = path;
    }
    // Copied before suspending, because another caller may resume first and reset g_opening.
    const QFuture<Opening> opening = *g_opening;
    const QString path = g_openingPath;
    Opening opened = co_await opening;
    // If callers A and B overlap and A resumes first, B finds A's store here. Building a second
    // one would destroy the object that A's pointer refers to.
    if (g_store)
        co_return g_store.get();
    // Reset before the result is checked, so a failed opening is forgotten as well.
    g_opening.reset();
    if (!opened.map)
        co_return nullptr;
    g_store = std::make_unique<PreferenceStore>(std::make_unique<PlatformStore>(path));
    g_store->replaceMemory(std::move(*opened.map));
    g_store->setDamagedCopy(opened.damagedCopy);
    co_return g_store.get();
}

QCoro::Task<bool> reloadPreferences() {
    if (!g_store)
        co_return false;
    const bool reloaded = co_await g_store->reload();
    co_return reloaded;
}

// Pointers handed out earlier are invalid after this.
void resetPreferenceStoreForTesting() {
    g_store.reset();
    g_opening.reset();
}

std::optional<QString> readEncryptedString(const QString& name) {
    return g_store ? g_store->readEncryptedString(name) : std::nullopt;
}

QCoro::Task<bool> setEncryptedString(const QString& name, const QString& text) {
    if (!g_store)
        co_return false;
    const bool written = co_await g_store->setEncryptedString(name, text);
    co_return written;
}

std::optional<qint64> readIntPref(const QString& name) {
    return g_store ? g_store->readIntPref(name) : std::nullopt;
}

QCoro::Task<bool> setIntPref(const QString& name, qint64 value) {
    if (!g_store)
        co_return false;
    const bool written = co_await g_store->setIntPref(name, value);
    co_return written;
}

bool readBoolPref(const QString& name, bool defaultValue) {
    return g_store ? g_store->readBoolPref(name, defaultValue) : defaultValue;
}

QCoro::Task<bool> setBoolPref(const QString& name, bool value) {
    if (!g_store)
        co_return false;
    const bool written = co_await g_store->setBoolPref(name, value);
    co_return written;
}

QCoro::Task<> removeAuthToken() {
    if (g_store)
        co_await g_store->remove(prefs::kAuthData);
}

} // namespace quolva
