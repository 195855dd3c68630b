/*
 * Runs one password question from open to closed: setText gathers the entry, submit hands it to
 * the validator, and finishCheck either closes with the checked password or shows an error and
 * allows another try. Nothing sets m_open back to true after close, so a dialog serves one
 * question. m_busy bars submit and cancel while a check is pending.
 */
#include "SudoPasswordPrompt.h"

#include <QPointer>

namespace quolva {

void wipeText(QString& text) {
    // Strings share their buffers, so the fill zeroes this string's own copy and leaves the text
    // of other holders, such as a copy from result(), as it was.
    if (!text.isEmpty() && !text.isDetached())
        text.detach();
    text.fill(QChar(0));
    text.clear();
}

SudoPasswordDialog::SudoPasswordDialog(QString body, Validator validate, TextLookup texts, QObject* parent)
    : QObject(parent), m_body(std::move(body)), m_validate(std::move(validate)), m_texts(std::move(texts)) {}

SudoPasswordDialog::~SudoPasswordDialog() {
    wipeText(m_text);
}

QString SudoPasswordDialog::lookup(const char* key, const char* english) const {
    const QString fallback = QString::fromUtf8(english);
    return m_texts ? m_texts(QString::fromLatin1(key), fallback) : fallback;
}

QString SudoPasswordDialog::title() const {
    return lookup("macosNeedAccess", "Access Permission Required");
}
QString SudoPasswordDialog::hint() const {
    return lookup("loginHintPassword", "Password");
}
QString SudoPasswordDialog::notice() const {
    return lookup("macosPasswordNotice", "The password is used once to grant permission and is "
                                         "automatically cleared when you close the app.");
}
QString SudoPasswordDialog::allowText() const {
    return lookup("macosAllow", "Allow");
}
QString SudoPasswordDialog::cancelText() const {
    return lookup("macosCancel", "Cancel");
}

void SudoPasswordDialog::setText(const QString& text) {
    if (text != m_text) {
        wipeText(m_text);
        m_text = text;
        Q_EMIT textChanged();
    }
    if (!m_errorText.isEmpty()) {
        m_errorText.clear();
        Q_EMIT errorTextChanged();
    }
}

void SudoPasswordDialog::submit() {
    if (!m_open || m_busy || m_text.isEmpty())
        return;
    m_busy = true;
    Q_EMIT busyChanged();
    if (!m_errorText.isEmpty()) {
        m_errorText.clear();
        Q_EMIT errorTextChanged();
    }
    // The result will be this copy and not m_text, since setText still works during a check.
    const QString checked = m_text;
    if (!m_validate) {
        finishCheck(false, checked);
        return;
    }
    // With `this` as the context, the callback is dropped if the dialog is destroyed before the
    // check ends.
    QCoro::connect(m_validate(checked), this, [this, checked](bool passed) { finishCheck(passed, checked); });
}

void SudoPasswordDialog::finishCheck(bool passed, const QString& checked) {
    if (!m_open)
        return; // cancelled while the check ran
    if (passed) {
        close(checked);
        return;
    }
    m_busy = false;
    Q_EMIT busyChanged();
    m_errorText = lookup("macosPasswordIncorrect", "Incorrect password");
    Q_EMIT errorTextChanged();
}

void SudoPasswordDialog::cancel() {
    if (m_open && !m_busy) // both actions are disabled while a check runs
        close(std::nullopt);
}

void SudoPasswordDialog::close(std::optional<QString> result) {
    // The state is set before the signals, so a slot on busyChanged, openChanged or closed already
    // finds the dialog closed and result() final.
    m_open = false;
    m_result = std::move(result);
    if (m_busy) {
        m_busy = false;
        Q_EMIT busyChanged();
    }
    Q_EMIT openChanged();
    Q_EMIT closed();
}

} // namespace quolva
