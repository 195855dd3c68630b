/*
 * Keeps the sign-in fields and their messages in step with the bound screen, and runs the login as
 * one coroutine that validates, stores the typed values, posts them and stores the token. Failures
 * from the request onwards end in showFailure, which clears the loading state and opens a message
 * page. Success ends in a subscription refresh, whose completion opens the dashboard. The model
 * can be destroyed while a request is suspended, so after the first co_await it is reached only
 * through a QPointer.
 */
#include "LoginModel.h"

#include "AccountServices.h"
#include "ApiClient.h"
#include "ApiErrorMessages.h"
#include "AppStrings.h"
#include "AuthValidation.h"
#include "Navigator.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "Preferences.h"
#include "SessionToken.h"
#include "ToastService.h"

#include <QPointer>

namespace quolva {

namespace {

using json = nlohmann::ordered_json;

const QUrl kRegisterScreen(QStringLiteral("qrc:/Quolva/Account/RegisterScreen.qml"));
const QUrl kResetScreen(QStringLiteral("qrc:/Quolva/Account/ForgotPasswordScreen.qml"));

// The completion of the subscription refresh: the account now counts as signed
// in, and the dashboard becomes the only page.
QCoro::Task<> completeSignIn(QPointer<LoginModel> screen) {
    // The flag is stored even when the model is gone; only the navigation needs it, so a closed
    // screen does not lead to the dashboard.
    co_await saveIsLoginWeb(true);
    if (screen)
        Navigator::instance()->go(LoginModel::dashboardRoute(), false, true);
}

} // namespace

LoginModel::LoginModel(QObject* parent) : QObject(parent) {}

void LoginModel::setEmail(const QString& email) {
    // Writing the same text back changes nothing, so an error message stays until the text really
    // differs.
    if (email == m_email)
        return;
    m_email = email;
    Q_EMIT emailChanged();
    clearFieldErrors(true, false);
}

void LoginModel::setPassword(const QString& password) {
    if (password == m_password)
        return;
    m_password = password;
    Q_EMIT passwordChanged();
    clearFieldErrors(false, true);
}

void LoginModel::setPasswordObscured(bool obscured) {
    if (obscured == m_passwordObscured)
        return;
    m_passwordObscured = obscured;
    Q_EMIT passwordObscuredChanged();
}

void LoginModel::prefill() {
    const QString email = readEncryptedString(QString::fromLatin1(prefs::kEmail)).value_or(QString());
    const QString password = readEncryptedString(QString::fromLatin1(prefs::kPassword)).value_or(QString());
    // The members are set directly, not through the setters, so prefilling leaves the field
    // messages alone. A value missing from the store empties its field.
    if (email != m_email) {
        m_email = email;
        Q_EMIT emailChanged();
    }
    if (password != m_password) {
        m_password = password;
        Q_EMIT passwordChanged();
    }
}

void LoginModel::submit() {
    if (m_loading)
        return;
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped.
    submitLogin(m_email, m_password);
}

void LoginModel::clearFieldErrors(bool email, bool password) {
    if (email)
        setEmailError(QString());
    if (password)
        setPasswordError(QString());
}

void LoginModel::openRegistration() {
    Navigator::instance()->openModal(kRegisterScreen);
}

void LoginModel::openPasswordReset() {
    Navigator::instance()->openModal(kResetScreen);
}

void LoginModel::setLoading(bool loading) {
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void LoginModel::setEmailError(const QString& text) {
    if (text == m_emailError)
        return;
    m_emailError = text;
    Q_EMIT emailErrorChanged();
}

void LoginModel::setPasswordError(const QString& text) {
    if (text == m_passwordError)
        return;
    m_passwordError = text;
    Q_EMIT passwordErrorChanged();
}

void LoginModel::showFailure(const QString& message) {
    setLoading(false);
    Navigator::instance()->openMessagePage(AppStrings().loginFailed(), message);
}

// The strings are taken by value so that they live in the coroutine frame; edits made while the
// request runs do not change what is sent or stored.
QCoro::Task<> LoginModel::submitLogin(QString email, QString password) {
    // A second submit (the done action while the button is busy) would send
    // the request twice.
    if (m_loading)
        co_return;
    const LoginFieldErrors errors = validateLoginForm(email, password);
    // One message is set per attempt, e-mail first: with both fields wrong, the password is
    // reported only once the e-mail passes.
    if (!errors.email.isEmpty()) {
        setEmailError(errors.email);
        co_return;
    }
    if (!errors.password.isEmpty()) {
        setPasswordError(errors.password);
        co_return;
    }
    // Set before the first suspension, so a submit arriving during any later wait is turned away.
    setLoading(true);
    const BackendEndpoints endpoints = m_endpoints.value_or(defaultEndpoints());
    const QPointer<LoginModel> self(this);

    // The flag goes down before the request and up again only in completeSignIn, so a login that
    // breaks off in between does not count as signed in.
    co_await saveIsLoginWeb(false);
    co_await setEncryptedString(QString::fromLatin1(prefs::kEmail), email);
    co_await setEncryptedString(QString::fromLatin1(prefs::kPassword), password);

    // Built outside the awaited call: g++ 12 cannot keep brace-built temporaries across it.
    const json body = {{"email", email.toStdString()}, {"password", password.toStdString()}};
    const ApiResult result = co_await apiPost(endpoints.apiUrl(QString::fromLatin1(api::kLogin)), body);
    // A successful answer with a null body gets its own text; without this check it would be
    // reported below as a format error.
    if (result.ok() && result.body().is_null()) {
        if (self)
            self->showFailure(AppStrings().loginFailedDetail());
        co_return;
    }
    std::optional<QString> token;
    if (result.ok())
        token = sessionTokenFromLoginAnswer(result.body());
    // The token is missing either because the request failed, which passes on its own error, or
    // because the answer held none, which is turned into a format error.
    if (!token) {
        const ApiError error =
            result.ok() ? ApiError::other(ApiErrorCause::format,
                                          QStringLiteral("The login answer holds no session token"))
                        : result.error();
        if (self)
            self->showFailure(apiErrorMessage(error));
        co_return;
    }

    // A token that only lives in memory is gone at the next request's reload: the
    // sign-in has failed, and the user must hear why.
    const bool tokenStored = co_await setEncryptedString(QString::fromLatin1(prefs::kAuthData), *token);
    if (!tokenStored) {
        if (self)
            self->showFailure(AppStrings().loginNotSaved());
        co_return;
    }
    // Runs even when the model is gone. In that case the token and time stay stored, but the
    // toast, the refresh and the dashboard are skipped.
    co_await setIntPref(QString::fromLatin1(prefs::kTimeLogin), nowMs());
    if (!self)
        co_return;
    self->setLoading(false);
    showToast(ToastType::success, AppStrings().loginSuccess());

    SubscriptionCallbacks callbacks;
    callbacks.onStatus = [self](const std::optional<QString>& status) {
        if (self && status && !status->isEmpty())
            showToast(ToastType::info, *status);
    };
    // The QPointer is copied into the new coroutine's frame, so that task does not depend on this
    // lambda staying alive.
    callbacks.onDone = [self] { completeSignIn(self); };
    co_await fetchSubscriptionForSignIn(endpoints, QPointer<QObject>(self.data()), std::move(callbacks));
}

} // namespace quolva
