#pragma once

#include "BackendEndpoints.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace quolva {

// The password reset screen's state and steps: a code by e-mail (Send, then a
// 60-second wait before the next), then the code and the new password twice.
class ForgotPasswordModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString confirmation READ confirmation WRITE setConfirmation NOTIFY confirmationChanged)
    Q_PROPERTY(bool passwordObscured READ passwordObscured WRITE setPasswordObscured NOTIFY obscuredChanged)
    Q_PROPERTY(bool confirmObscured READ confirmObscured WRITE setConfirmObscured NOTIFY obscuredChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendStateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int resendCountdown READ resendCountdown NOTIFY sendStateChanged)
    Q_PROPERTY(bool sendEnabled READ sendEnabled NOTIFY sendStateChanged)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY sendLabelChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString codeError READ codeError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString confirmError READ confirmError NOTIFY fieldErrorsChanged)

public:
    static constexpr int kResendSeconds = 60;

    explicit ForgotPasswordModel(QObject* parent = nullptr);

    QString email() const { return m_email; }
    QString code() const { return m_code; }
    QString password() const { return m_password; }
    QString confirmation() const { return m_confirmation; }
    bool passwordObscured() const { return m_passwordObscured; }
    bool confirmObscured() const { return m_confirmObscured; }
    bool sending() const { return m_sending; }
    bool loading() const { return m_loading; }
    int resendCountdown() const { return m_countdown; }
    bool sendEnabled() const { return !m_sending && m_countdown == 0; }
    QString sendLabel() const;
    QString emailError() const { return m_emailError; }
    QString codeError() const { return m_codeError; }
    QString passwordError() const { return m_passwordError; }
    QString confirmError() const { return m_confirmError; }

    // Any edit of a field clears that field's message.
    void setEmail(const QString& text);
    void setCode(const QString& text);
    void setPassword(const QString& text);
    void setConfirmation(const QString& text);
    void setPasswordObscured(bool obscured);
    void setConfirmObscured(bool obscured);

    // Send: asks for a code, only while Send is enabled.
    Q_INVOKABLE void sendCode();
    // CONFIRM; ignored while a reset runs.
    Q_INVOKABLE void submit();

    QCoro::Task<> sendResetCode();
    QCoro::Task<> submitPasswordReset();
    // Starts or restarts the countdown at 60.
    Q_INVOKABLE void startResendCountdown();

    void setEndpoints(const BackendEndpoints& endpoints) { m_endpoints = endpoints; }

    // The length of one countdown second, for every model made afterwards; tests
    // shorten it so that the 60 ticks pass quickly.
    static void setCountdownTick(std::chrono::milliseconds tick);
    static std::chrono::milliseconds countdownTick();

Q_SIGNALS:
    void emailChanged();
    void codeChanged();
    void passwordChanged();
    void confirmationChanged();
    void obscuredChanged();
    void sendStateChanged();
    void sendLabelChanged();
    void loadingChanged();
    void fieldErrorsChanged();
    // The password was reset: the screen closes itself.
    void finished();

private:
    BackendEndpoints endpoints() const { return m_endpoints.value_or(defaultEndpoints()); }
    void setSending(bool sending);
    void setCountdown(int seconds);
    void tick();
    void setFieldErrors(const QString& email, const QString& code, const QString& password,
                        const QString& confirm);

    QString m_email, m_code, m_password, m_confirmation;
    bool m_passwordObscured = true;
    bool m_confirmObscured = true;
    bool m_sending = false;
    bool m_loading = false;
    int m_countdown = 0;
    QTimer m_countdownTimer;
    QString m_emailError, m_codeError, m_passwordError, m_confirmError;
    std::optional<BackendEndpoints> m_endpoints;
};

} // namespace quolva
