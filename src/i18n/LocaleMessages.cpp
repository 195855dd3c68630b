#include "LocaleMessages.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace quolva {

namespace {

std::atomic<int> g_enBuilds{0};
std::atomic<int> g_viBuilds{0};
std::atomic<int> g_zhBuilds{0};

QMutex g_handleMutex;
QString g_supportChannelHandle;

QString argumentText(const QVariantList& args, qsizetype index) {
    return index < args.size() ? args.at(index).toString() : QString();
}

} // namespace

Message::Message(MessageKind kind, QString first, QString second)
    : m_kind(kind), m_first(std::move(first)), m_second(std::move(second)) {}

int Message::argumentCount() const {
    switch (m_kind) {
    case MessageKind::Number:
        return 1;
    case MessageKind::TwoTexts:
        return 2;
    case MessageKind::Text:
    case MessageKind::AfterSupportHandle:
        break;
    }
    return 0;
}

QString Message::operator()(const QVariantList& args) const {
    switch (m_kind) {
    case MessageKind::Text:
        return m_first;
    case MessageKind::Number:
        return m_first + argumentText(args, 0) + m_second;
    case MessageKind::TwoTexts:
        return argumentText(args, 0) + m_first + argumentText(args, 1);
    case MessageKind::AfterSupportHandle:
        return withSupportChannelHandle(m_first);
    }
    return m_first;
}

MessageMap buildMessageMap(std::span<const MessageEntry> entries) {
    MessageMap map;
    map.reserve(qsizetype(entries.size()));
    for (const MessageEntry& entry : entries) {
        map.insert(QString::fromUtf8(entry.key),
                   Message(entry.kind, QString::fromUtf8(entry.first), QString::fromUtf8(entry.second)));
    }
    return map;
}

void setSupportChannelHandle(const QString& handle) {
    QMutexLocker lock(&g_handleMutex);
    g_supportChannelHandle = handle.trimmed();
}

QString supportChannelHandle() {
    QMutexLocker lock(&g_handleMutex);
    return g_supportChannelHandle;
}

QString withSupportChannelHandle(const QString& text) {
    const QString handle = supportChannelHandle();
    if (!handle.isEmpty())
        return handle + text;
    static const QString separator = QStringLiteral(" · ");
    return text.startsWith(separator) ? text.mid(separator.size()) : text;
}

LocaleMessages::LocaleMessages(QString localeName, MessageMap messages)
    : m_localeName(std::move(localeName)), m_messages(std::move(messages)) {}

const Message* LocaleMessages::message(const QString& key) const {
    const auto it = m_messages.constFind(key);
    return it == m_messages.constEnd() ? nullptr : &it.value();
}

const QStringList& localeMessagesNames() {
    static const QStringList names{QStringLiteral("en"), QStringLiteral("vi"), QStringLiteral("zh_CN")};
    return names;
}

const LocaleMessages* findLocaleMessages(const QString& name) {
    // Function-local statics: each table is built once, on first use, by whichever thread asks first.
    if (name == QLatin1String("en")) {
        static const LocaleMessages table = [] {
            ++g_enBuilds;
            return LocaleMessages(QStringLiteral("en"), buildEnMessages());
        }();
        return &table;
    }
    if (name == QLatin1String("vi")) {
        static const LocaleMessages table = [] {
            ++g_viBuilds;
            return LocaleMessages(QStringLiteral("vi"), buildViMessages());
        }();
        return &table;
    }
    if (name == QLatin1String("zh_CN")) {
        static const LocaleMessages table = [] {
            ++g_zhBuilds;
            return LocaleMessages(QStringLiteral("zh_CN"), buildZhMessages());
        }();
        return &table;
    }
    return nullptr;
}

int localeMessagesBuildCount(const QString& name) {
    if (name == QLatin1String("en"))
        return g_enBuilds;
    if (name == QLatin1String("vi"))
        return g_viBuilds;
    if (name == QLatin1String("zh_CN"))
        return g_zhBuilds;
    return 0;
}

} // namespace quolva
