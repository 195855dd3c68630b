#pragma once

#include <QString>
#include <QVariant>
#include <map>
#include <optional>

namespace quolva {

// The per-user key-value store that the preferences live in: one JSON object in
// $XDG_CONFIG_HOME/quolva/preferences.json, mode 0600. Each write reads the file,
// changes its entries and replaces the file atomically, so a crash leaves the old or
// the new file and another process's entries are kept. A write that cannot be
// completed (a full disk, say) leaves the old file as it was.
class PlatformStore {
public:
    using Map = std::map<QString, QVariant>; // values are QString, qint64 or bool

    explicit PlatformStore(QString filePath);

    static QString defaultFilePath();

    const QString& filePath() const { return m_filePath; }

    // Every entry now on disk; an empty map when the file is missing. None when the
    // file exists but cannot be read or does not hold a store.
    std::optional<Map> readAll() const;
    // The first read of a run: also removes temporary copies that killed writers left
    // behind, and moves a file that does not hold a store aside (damagedCopy() names
    // where) so the store starts empty. None only when the file cannot be read at all.
    std::optional<Map> load();
    // Where load() or a write put a damaged file; empty when none was found.
    const QString& damagedCopy() const { return m_damagedCopy; }

    // Sets (or with an invalid QVariant removes) one entry; false when the file
    // cannot be written.
    bool write(const QString& key, const QVariant& value);
    // The same for several entries in one replacement of the file.
    bool write(const Map& changes);

    QString lastError() const { return m_lastError; }

private:
    QString setAside();

    QString m_filePath;
    QString m_lastError;
    QString m_damagedCopy;
};

} // namespace quolva
