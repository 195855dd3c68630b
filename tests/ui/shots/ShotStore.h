#pragma once

// The preference store of the screenshot tool: a throwaway file in a private
// folder (never the user's), emptied before every shot, so a shot starts with
// nothing stored and its scene stores what it needs (Quolva.Shots' ShotStore).

#include <QObject>
#include <QString>
#include <QVariantList>

namespace quolva::shots {

class ShotStore : public QObject {
    Q_OBJECT

public:
    // Opens the shared preference store on a file in `folder`; false when it failed.
    static bool open(const QString& folder);
    // Forgets every stored value, in memory and on disk.
    static void clear();

    // A text value, enciphered as the app stores it.
    Q_INVOKABLE void setText(const QString& name, const QString& text);
    Q_INVOKABLE void setInt(const QString& name, qint64 value);
    Q_INVOKABLE void setBool(const QString& name, bool value);
    // The server list: maps with flag, name, data and info.
    Q_INVOKABLE void setServers(const QVariantList& entries);
};

} // namespace quolva::shots
