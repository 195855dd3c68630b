#pragma once

// Server list entries as the subscription tests expect them, and a list of entries
// as one comparable text (one JSON entry a line).

#include "ServerList.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quolva::test {

// An entry without info or ping; a null flag leaves the flag out.
inline ServerEntry serverEntry(const char* flag, const QString& name, const QString& data) {
    ServerEntry e;
    if (flag)
        e.flag = QString::fromLatin1(flag);
    e.name = name;
    e.data = data;
    return e;
}

inline QString entriesText(const QList<ServerEntry>& entries) {
    QStringList texts;
    for (const ServerEntry& entry : entries)
        texts.append(serverEntryToJsonText(entry));
    return texts.join(QLatin1Char('\n'));
}

} // namespace quolva::test
