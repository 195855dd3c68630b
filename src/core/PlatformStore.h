#pragma once

#include <QString>
#include <QVariant>
#include <map>
#include <optional>

namespace quolva {

// The per-user key-value store that the preferences live in: one JSON object in
// $XDG_CONFIG_HOME/quolva/preferences.json, mode 0600. Each write reads the file,
// changes one entry and replaces the file atomically, so a crash leaves the old or
// the new file and another process's entries are kept.
class PlatformStore {
public:
    using Map = std::map<QString, QVariant>; // values are QString, qint64 or bool

    explicit PlatformStore(QString filePath);

    static QString defaultFilePath();

    const QString& filePath() const { return m_filePath; }

    // Every entry now on disk; an empty map when the file is missing. None when the
    // file exists but cannot be read.
    std::optional<Map> readAll() const;
    // Sets (or with an invalid QVariant removes) one entry; false when the file
    // cannot be written.
    bool write(const QString& key, const QVariant& value);

    QString lastError() const { return m_lastError; }

private:
    QString m_filePath;
    QString m_lastError;
};

} // namespace quolva
