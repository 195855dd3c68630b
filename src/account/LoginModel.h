#pragma once

#include "BackendEndpoints.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quolva {

// The sign-in screen's state and its steps. The screen owns one; when the screen
// goes away the model goes with it, and a request still running then only
// finishes storing what it got.
class LoginModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(
        bool passwordObscured READ passwordObscured WRITE setPasswordObscured NOTIFY passwordObscuredChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY emailErrorChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY passwordErrorChanged)

public:
    explicit LoginModel(QObject* parent = nullptr);

    QString email() const { return m_email; }
    QString password() const { return m_password; }
    bool passwordObscured() const { return m_passwordObscured; }
    bool loading() const { return m_loading; }
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }

    // An edit of a field also clears that field's message.
    void setEmail(const QString& email);
    void setPassword(const QString& password);
    void setPasswordObscured(bool obscured);

    // The last e-mail and password typed, from the store ("" when absent).
    Q_INVOKABLE void prefill();
    // LOG IN, and the password field's done action: submitLogin with the fields.
    // Ignored while a login runs.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void togglePasswordObscured() { setPasswordObscured(!m_passwordObscured); }
    Q_INVOKABLE void clearFieldErrors(bool email, bool password);
    Q_INVOKABLE void openRegistration();
    Q_INVOKABLE void openPasswordReset();

    // The whole sign-in: checks, stores the typed values, asks the backend, stores
    // the token and the time, refreshes the subscription and opens the dashboard.
    QCoro::Task<> submitLogin(QString email, QString password);

    // The endpoints of the next logins; the built-in ones until set.
    void setEndpoints(const BackendEndpoints& endpoints) { m_endpoints = endpoints; }

    static QString dashboardRoute() { return QStringLiteral("/dashboard"); }

Q_SIGNALS:
    void emailChanged();
    void passwordChanged();
    void passwordObscuredChanged();
    void loadingChanged();
    void emailErrorChanged();
    void passwordErrorChanged();

private:
    void setLoading(bool loading);
    void setEmailError(const QString& text);
    void setPasswordError(const QString& text);
    void showFailure(const QString& message);

    QString m_email;
    QString m_password;
    bool m_passwordObscured = true;
    bool m_loading = false;
    QString m_emailError;
    QString m_passwordError;
    std::optional<BackendEndpoints> m_endpoints;
};

} // namespace quolva
