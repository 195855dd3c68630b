/*
 * Fills and empties the process-wide preference store for scenes, which hold no state here. The
 * setters go through the app's own storing functions.
 */
#include "ShotStore.h"

#include "PreferenceStore.h"
#include "ServerList.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QVariantMap>

namespace quolva::shots {

namespace {

// A missing key gives nullopt, while a key holding an empty string keeps that empty string.
std::optional<QString> textOf(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QString::fromLatin1(key));
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

} // namespace

bool ShotStore::open(const QString& folder) {
    // Runs an event loop until the asynchronous opening finishes, so the caller gets a plain
    // result.
    PreferenceStore* store =
        QCoro::waitFor(openPreferenceStore(QDir(folder).filePath(QStringLiteral("preferences.json"))));
    return store != nullptr;
}

void ShotStore::clear() {
    // The file goes too: some steps read the store again from disk.
    if (PreferenceStore* store = PreferenceStore::instance()) {
        QFile::remove(store->platform().filePath());
        store->replaceMemory({});
    }
    // Outside the condition, so the cached list is dropped even when there is no store.
    clearServerListCache();
}

// The writes change the memory at once; the file follows on its own.
void ShotStore::setText(const QString& name, const QString& text) {
    setEncryptedString(name, text);
}

void ShotStore::setInt(const QString& name, qint64 value) {
    setIntPref(name, value);
}

void ShotStore::setBool(const QString& name, bool value) {
    setBoolPref(name, value);
}

void ShotStore::setServers(const QVariantList& entries) {
    QList<ServerEntry> servers;
    for (const QVariant& item : entries) {
        // An entry that is no map turns into an empty one and still adds a server, with all its
        // fields unset.
        const QVariantMap map = item.toMap();
        servers.append({textOf(map, "flag"), textOf(map, "name"), textOf(map, "data"), textOf(map, "info"),
                        std::nullopt});
    }
    saveServerList(servers);
}

} // namespace quolva::shots
