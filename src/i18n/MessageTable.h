#pragma once

#include <QHash>
#include <QString>
#include <QVariantList>

#include <span>

namespace quolva {

// How a table row makes its text.
enum class MessageKind {
    Text,               // the first text, unchanged
    Number,             // first text, the one argument in decimal, second text
    TwoTexts,           // the first argument, the first text (the separator), the second argument
    AfterSupportHandle, // the support channel's handle followed by the first text
};

// One row of a translation table.
struct MessageEntry {
    const char* key;
    MessageKind kind;
    const char* first = "";
    const char* second = "";
};

// The message function of one key: a constant text or a text made from its arguments.
class Message {
public:
    Message() = default;
    Message(MessageKind kind, QString first, QString second = {});

    MessageKind kind() const { return m_kind; }
    // How many arguments the message takes: 0, 1 (Number) or 2 (TwoTexts).
    int argumentCount() const;
    // The finished text. Arguments beyond those the message takes are ignored;
    // missing ones count as empty texts.
    QString operator()(const QVariantList& args = {}) const;

private:
    MessageKind m_kind = MessageKind::Text;
    QString m_first;
    QString m_second;
};

using MessageMap = QHash<QString, Message>;

MessageMap buildMessageMap(std::span<const MessageEntry> entries);

// The maps of the three languages, one per table file.
MessageMap buildEnMessages();
MessageMap buildViMessages();
MessageMap buildZhMessages();

// The handle of the support channel (a deployment setting), shown before the
// languages in the Telegram contact row. Start-up sets it; empty until then.
void setSupportChannelHandle(const QString& handle);
QString supportChannelHandle();
// The handle followed by the given text; without a handle, the text without its leading " · ".
QString withSupportChannelHandle(const QString& text);

} // namespace quolva
