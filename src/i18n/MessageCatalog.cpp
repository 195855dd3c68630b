#include "MessageCatalog.h"

#include <QMutexLocker>

#include <atomic>

namespace quolva {

namespace {

MessageCatalog g_catalog;
std::atomic<bool> g_catalogInstalled{false};

QMutex g_currentMutex;
QString g_currentLocaleName;
bool g_currentLocaleNameSet = false;
std::function<void()> g_localeChangeListener;

qsizetype separatorIndex(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name.at(i) == u'_' || name.at(i) == u'-')
            return i;
    }
    return -1;
}

QString languagePart(const QString& name) {
    const qsizetype index = separatorIndex(name);
    return index < 0 ? name : name.left(index);
}

QString deprecatedAlias(const QString& language) {
    static const QHash<QString, QString> aliases{
        {QStringLiteral("iw"), QStringLiteral("he")},  {QStringLiteral("he"), QStringLiteral("iw")},
        {QStringLiteral("fil"), QStringLiteral("tl")}, {QStringLiteral("tl"), QStringLiteral("fil")},
        {QStringLiteral("id"), QStringLiteral("in")},  {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("no"), QStringLiteral("nb")},  {QStringLiteral("nb"), QStringLiteral("no")},
    };
    return aliases.value(language.toLower());
}

QString withoutScript(const QString& name) {
    QStringList parts = QString(name).replace(u'-', u'_').split(u'_');
    for (qsizetype i = parts.size() - 1; i >= 1; --i) {
        const QString& part = parts.at(i);
        bool letters = part.size() == 4;
        for (const QChar c : part)
            letters = letters && c.isLetter() && c.unicode() < 128;
        if (letters)
            parts.removeAt(i);
    }
    return parts.join(u'_');
}

} // namespace

QString canonicalLocaleName(const QString& name) {
    if (name.size() < 5)
        return name;
    QStringList parts = QString(name).replace(u'-', u'_').split(u'_');
    if (parts.size() >= 2 && !parts.last().isEmpty() && parts.last().size() < 4)
        parts.last() = parts.last().toUpper();
    return parts.join(u'_');
}

QStringList localeNameCandidates(const QString& name) {
    const QString canonical = canonicalLocaleName(name);
    const QString bases[] = {name, canonical, withoutScript(canonical), languagePart(name).toLower()};
    QStringList candidates;
    for (const QString& base : bases) {
        if (!candidates.contains(base))
            candidates.append(base);
        const QString language = languagePart(base);
        const QString alias = deprecatedAlias(language);
        if (!alias.isEmpty()) {
            const QString aliased = alias + base.mid(language.size());
            if (!candidates.contains(aliased))
                candidates.append(aliased);
        }
    }
    return candidates;
}

QString resolveLocaleName(const QString& name, const std::function<bool(const QString&)>& isKnown) {
    for (const QString& candidate : localeNameCandidates(name)) {
        if (isKnown(candidate))
            return candidate;
    }
    return QString();
}

MessageCatalog* MessageCatalog::instance() {
    return g_catalogInstalled ? &g_catalog : nullptr;
}

void MessageCatalog::registerMessages(const QString& localeName, const LocaleMessages* table) {
    if (!table)
        return;
    QMutexLocker lock(&m_mutex);
    bool added = false;
    for (const QString& name : {localeName, canonicalLocaleName(localeName)}) {
        if (!m_tables.contains(name)) {
            m_tables.insert(name, table);
            added = true;
        }
    }
    // Any cached resolution may now find the new table, not only one for this very name.
    if (added)
        m_cacheValid = false;
}

const LocaleMessages* MessageCatalog::resolveLocked(const QString& localeName) const {
    const QString name = resolveLocaleName(
        localeName, [this](const QString& candidate) { return m_tables.contains(candidate); });
    return name.isNull() ? nullptr : m_tables.value(name);
}

const LocaleMessages* MessageCatalog::messagesFor(const QString& localeName) {
    QMutexLocker lock(&m_mutex);
    if (m_cacheValid && m_cachedName == localeName)
        return m_cachedTable;
    m_cachedTable = resolveLocked(localeName);
    m_cachedName = localeName;
    m_cacheValid = true;
    return m_cachedTable;
}

QStringList MessageCatalog::registeredNames() const {
    QMutexLocker lock(&m_mutex);
    QStringList names = m_tables.keys();
    names.sort();
    return names;
}

const LocaleMessages* MessageCatalog::registered(const QString& name) const {
    QMutexLocker lock(&m_mutex);
    return m_tables.value(name);
}

void MessageCatalog::clear() {
    QMutexLocker lock(&m_mutex);
    m_tables.clear();
    m_cacheValid = false;
    m_cachedName.clear();
    m_cachedTable = nullptr;
}

bool initializeLocaleMessages(const QString& localeName) {
    const QStringList& tableNames = localeMessagesNames();
    const QString tableName = resolveLocaleName(
        localeName, [&tableNames](const QString& name) { return tableNames.contains(name); });
    const LocaleMessages* table = tableName.isNull() ? nullptr : findLocaleMessages(tableName);
    if (!table)
        return false;
    g_catalog.registerMessages(localeName, table);
    g_catalogInstalled = true;
    return true;
}

QString currentLocaleName() {
    QMutexLocker lock(&g_currentMutex);
    if (!g_currentLocaleNameSet) {
        g_currentLocaleName = QStringLiteral("en_US");
        g_currentLocaleNameSet = true;
    }
    return g_currentLocaleName;
}

void setCurrentLocaleName(const QString& name) {
    std::function<void()> listener;
    {
        QMutexLocker lock(&g_currentMutex);
        if (g_currentLocaleNameSet && g_currentLocaleName == name)
            return;
        g_currentLocaleName = name;
        g_currentLocaleNameSet = true;
        listener = g_localeChangeListener;
    }
    if (listener)
        listener();
}

void setLocaleChangeListener(std::function<void()> listener) {
    QMutexLocker lock(&g_currentMutex);
    g_localeChangeListener = std::move(listener);
}

QString localizedMessage(const QString& english, const QString& key, const QVariantList& args) {
    const QString localeName = currentLocaleName();
    MessageCatalog* catalog = MessageCatalog::instance();
    if (!catalog)
        return english;
    const LocaleMessages* table = catalog->messagesFor(localeName);
    if (!table)
        return english;
    const Message* message = table->message(key.isEmpty() ? english : key);
    if (!message)
        return english;
    const int wanted = message->argumentCount();
    if (wanted > 0 && args.size() != wanted)
        return english;
    return (*message)(args);
}

QString englishText(const QString& key, const QVariantList& args) {
    const Message* message = findLocaleMessages(QStringLiteral("en"))->message(key);
    return message ? (*message)(args) : QString();
}

void resetMessageCatalogForTesting() {
    g_catalogInstalled = false;
    g_catalog.clear();
    QMutexLocker lock(&g_currentMutex);
    g_currentLocaleName.clear();
    g_currentLocaleNameSet = false;
}

} // namespace quolva
