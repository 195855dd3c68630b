#pragma once

#include "MessageTable.h"

#include <QStringList>

namespace quolva {

// One language table: its name and the message function of every translation key.
// Each table is built once per process, at its first use, and kept until exit.
class LocaleMessages {
public:
    LocaleMessages(QString localeName, MessageMap messages);

    // "en", "vi" or "zh_CN".
    QString localeNameOfMessages() const { return m_localeName; }
    // The message function of the key, or null when the table has no such key.
    const Message* message(const QString& key) const;
    QStringList keys() const { return m_messages.keys(); }
    qsizetype size() const { return m_messages.size(); }

private:
    QString m_localeName;
    MessageMap m_messages;
};

// The table names in their fixed order: "en", "vi", "zh_CN".
const QStringList& localeMessagesNames();

// The table whose name equals the given name exactly, or null. Builds it on first use.
const LocaleMessages* findLocaleMessages(const QString& name);

// How many times the table of that name has been built in this process (0 or 1).
int localeMessagesBuildCount(const QString& name);

} // namespace quolva
