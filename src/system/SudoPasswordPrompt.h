#pragma once

// The sudo password dialog: its logic here, its view elsewhere. SudoPasswordDialog holds the
// state a view binds to (the entered text, the error line, the busy flag) and the two actions;
// a SudoPasswordPrompt shows it modally (the app's QML layer, or a scripted one in tests).

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace quolva {

class SudoPasswordDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString body READ body CONSTANT)
    Q_PROPERTY(QString hint READ hint CONSTANT)
    Q_PROPERTY(QString notice READ notice CONSTANT)
    Q_PROPERTY(QString allowText READ allowText CONSTANT)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)

public:
    using Validator = std::function<QCoro::Task<bool>(QString)>;
    // Translation lookup: key and English text in, the text in the current language out.
    using TextLookup = std::function<QString(const QString& key, const QString& english)>;

    SudoPasswordDialog(QString body, Validator validate, TextLookup texts = {}, QObject* parent = nullptr);
    ~SudoPasswordDialog() override;

    QString title() const;
    QString body() const { return m_body; }
    QString hint() const;
    QString notice() const;
    QString allowText() const;
    QString cancelText() const;
    QString text() const { return m_text; }
    QString errorText() const { return m_errorText; }
    bool busy() const { return m_busy; }
    bool isOpen() const { return m_open; }

    // Typing: stores the text and clears a shown error.
    void setText(const QString& text);
    // Allow, or the field's submit key: checks the text unless it is empty or a check runs.
    Q_INVOKABLE void submit();
    // Cancel: closes with no password (ignored while a check runs).
    Q_INVOKABLE void cancel();

    // The accepted password once closed by a passing check; none after Cancel.
    std::optional<QString> result() const { return m_result; }

Q_SIGNALS:
    void textChanged();
    void errorTextChanged();
    void busyChanged();
    void openChanged();
    void closed();

private:
    QString lookup(const char* key, const char* english) const;
    void finishCheck(bool passed, const QString& checked);
    void close(std::optional<QString> result);

    QString m_body;
    Validator m_validate;
    TextLookup m_texts;
    QString m_text;
    QString m_errorText;
    bool m_busy = false;
    bool m_open = true;
    std::optional<QString> m_result;
};

class SudoPasswordPrompt {
public:
    virtual ~SudoPasswordPrompt() = default;
    // Shows the dialog modally over the app's window (a tap outside does not close it) and keeps
    // it shown until it emits closed(). False when there is no window to show it on.
    virtual bool present(SudoPasswordDialog* dialog) = 0;
};

// Wipes a text that held a password before it is released.
void wipeText(QString& text);

} // namespace quolva
