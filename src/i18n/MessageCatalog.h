#pragma once

#include "LocaleMessages.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace quolva {

// "zh-cn" becomes "zh_CN", "en_us" becomes "en_US": "-" turns into "_" and a region part
// of fewer than four characters is upper-cased. Names shorter than five characters stay as they are.
QString canonicalLocaleName(const QString& name);

// The names a locale name may find a table by, in the order they are tried: the name,
// its canonical form, the canonical form without a script part, the language alone
// (lower-cased). Each is followed by its form with the alias of a deprecated language
// code (iw/he, fil/tl, id/in, no/nb). No duplicates.
QStringList localeNameCandidates(const QString& name);

// The first candidate of the name for which isKnown answers true, or a null text.
QString resolveLocaleName(const QString& name, const std::function<bool(const QString&)>& isKnown);

// The process-wide message system: the registered tables by locale name and a one-entry
// cache of the last resolution. It exists from the first successful registration on.
class MessageCatalog {
public:
    // Null until a table has been registered.
    static MessageCatalog* instance();

    // Registers the table under the name and under its canonical form, except where a
    // name is registered already (a registered table is never replaced).
    void registerMessages(const QString& localeName, const LocaleMessages* table);

    // The registered table that the locale name resolves to, or null. Cached for the last name.
    const LocaleMessages* messagesFor(const QString& localeName);

    QStringList registeredNames() const;
    const LocaleMessages* registered(const QString& name) const;

    // Clears the tables and the cache (tests only; use resetMessageCatalogForTesting).
    void clear();

private:
    const LocaleMessages* resolveLocked(const QString& localeName) const;

    mutable QMutex m_mutex;
    QHash<QString, const LocaleMessages*> m_tables;
    bool m_cacheValid = false;
    QString m_cachedName;
    const LocaleMessages* m_cachedTable = nullptr;
};

// Registers the table that the locale name resolves to (among "en", "vi", "zh_CN").
// Returns false, changing nothing, when no table matches. Completes at once.
bool initializeLocaleMessages(const QString& localeName);

// The locale name that lookups use. Reading it while unset sets it to "en_US".
QString currentLocaleName();
void setCurrentLocaleName(const QString& name);

// Called (on the caller's thread) after the current locale name has changed. One listener.
void setLocaleChangeListener(std::function<void()> listener);

// The text of the key in the table for the current locale name, made from the arguments;
// the English text when there is no such table or entry, or when a parameterized entry
// gets the wrong number of arguments. An empty key means the English text is the key.
QString localizedMessage(const QString& english, const QString& key, const QVariantList& args = {});

// The English text of a key made from its arguments, or a null text for an unknown key.
QString englishText(const QString& key, const QVariantList& args = {});

// Back to the start state: no catalogue, no current locale name. The tables themselves stay built.
void resetMessageCatalogForTesting();

} // namespace quolva
