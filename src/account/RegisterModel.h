#pragma once

#include "BackendEndpoints.h"
#include "CaptchaConfig.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quolva {

// The registration screen's state and steps. In-app registration runs only when
// the backend's guest configuration says the captcha is off; with the captcha on,
// the screen offers the web client's registration page in the browser.
class RegisterModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString confirmation READ confirmation WRITE setConfirmation NOTIFY confirmationChanged)
    Q_PROPERTY(QString inviteCode READ inviteCode WRITE setInviteCode NOTIFY inviteCodeChanged)
    Q_PROPERTY(bool passwordObscured READ passwordObscured WRITE setPasswordObscured NOTIFY obscuredChanged)
    Q_PROPERTY(bool confirmObscured READ confirmObscured WRITE setConfirmObscured NOTIFY obscuredChanged)
    Q_PROPERTY(bool termsAccepted READ termsAccepted WRITE setTermsAccepted NOTIFY termsAcceptedChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool configLoading READ configLoading NOTIFY configChanged)
    Q_PROPERTY(QString configError READ configError NOTIFY configChanged)
    Q_PROPERTY(bool captchaEnabled READ captchaEnabled NOTIFY configChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString confirmError READ confirmError NOTIFY fieldErrorsChanged)

public:
    explicit RegisterModel(QObject* parent = nullptr);

    QString email() const { return m_email; }
    QString password() const { return m_password; }
    QString confirmation() const { return m_confirmation; }
    QString inviteCode() const { return m_inviteCode; }
    bool passwordObscured() const { return m_passwordObscured; }
    bool confirmObscured() const { return m_confirmObscured; }
    bool termsAccepted() const { return m_termsAccepted; }
    bool loading() const { return m_loading; }
    bool configLoading() const { return m_configLoading; }
    QString configError() const { return m_configError; }
    bool captchaEnabled() const { return m_captcha.enabled; }
    CaptchaConfig captchaConfig() const { return m_captcha; }
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }
    QString confirmError() const { return m_confirmError; }

    // An edit of the e-mail, password or confirmation clears that field's message.
    void setEmail(const QString& text);
    void setPassword(const QString& text);
    void setConfirmation(const QString& text);
    void setInviteCode(const QString& text);
    void setPasswordObscured(bool obscured);
    void setConfirmObscured(bool obscured);
    void setTermsAccepted(bool accepted);

    // Run when the screen is first shown and by RETRY CAPTCHA CHECK.
    Q_INVOKABLE void loadCaptchaConfig();
    // REGISTER; ignored while a registration runs.
    Q_INVOKABLE void submit();
    // The browser notice's button.
    Q_INVOKABLE void openWebRegister();

    // Puts a configuration in place as if it had just been loaded (demos and
    // pictures); a load still running is then ignored.
    Q_INVOKABLE void applyCaptchaConfig(bool enabled, const QString& siteKey = QString());

    QCoro::Task<> loadCaptchaConfigTask();
    QCoro::Task<> submitRegister();

    void setEndpoints(const BackendEndpoints& endpoints) { m_endpoints = endpoints; }

Q_SIGNALS:
    void emailChanged();
    void passwordChanged();
    void confirmationChanged();
    void inviteCodeChanged();
    void obscuredChanged();
    void termsAcceptedChanged();
    void loadingChanged();
    void configChanged();
    void fieldErrorsChanged();
    // The registration went through: the screen closes itself.
    void finished();

private:
    BackendEndpoints endpoints() const { return m_endpoints.value_or(defaultEndpoints()); }
    void setLoading(bool loading);
    void setFieldErrors(const QString& email, const QString& password, const QString& confirm);

    QString m_email, m_password, m_confirmation, m_inviteCode;
    bool m_passwordObscured = true;
    bool m_confirmObscured = true;
    bool m_termsAccepted = false;
    bool m_loading = false;
    bool m_configLoading = true;
    QString m_configError;
    CaptchaConfig m_captcha;
    int m_configSerial = 0;
    QString m_emailError, m_passwordError, m_confirmError;
    std::optional<BackendEndpoints> m_endpoints;
};

} // namespace quolva
