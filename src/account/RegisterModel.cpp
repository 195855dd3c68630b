/*
 * Holds the registration form and decides whether it may be sent. A captcha configuration is
 * loaded or put in place first, and submitRegister posts the form only when that configuration
 * arrived without error and has the captcha off. Loads are numbered through m_configSerial, so a
 * newer one makes the older ones void. Both requests are coroutines that check a QPointer on
 * resuming, because the model may be gone by then.
 */
#include "RegisterModel.h"

#include "AccountServices.h"
#include "ApiClient.h"
#include "ApiErrorMessages.h"
#include "AppStrings.h"
#include "AuthValidation.h"
#include "ToastService.h"

#include <QPointer>

namespace quolva {

RegisterModel::RegisterModel(QObject* parent) : QObject(parent) {}

void RegisterModel::setEmail(const QString& text) {
    if (text == m_email)
        return;
    m_email = text;
    Q_EMIT emailChanged();
    // Handing back the other two messages unchanged clears just this field's message.
    setFieldErrors(QString(), m_passwordError, m_confirmError);
}

void RegisterModel::setPassword(const QString& text) {
    if (text == m_password)
        return;
    m_password = text;
    Q_EMIT passwordChanged();
    setFieldErrors(m_emailError, QString(), m_confirmError);
}

void RegisterModel::setConfirmation(const QString& text) {
    if (text == m_confirmation)
        return;
    m_confirmation = text;
    Q_EMIT confirmationChanged();
    setFieldErrors(m_emailError, m_passwordError, QString());
}

void RegisterModel::setInviteCode(const QString& text) {
    if (text == m_inviteCode)
        return;
    m_inviteCode = text;
    Q_EMIT inviteCodeChanged();
}

void RegisterModel::setPasswordObscured(bool obscured) {
    if (obscured == m_passwordObscured)
        return;
    m_passwordObscured = obscured;
    Q_EMIT obscuredChanged();
}

void RegisterModel::setConfirmObscured(bool obscured) {
    if (obscured == m_confirmObscured)
        return;
    m_confirmObscured = obscured;
    Q_EMIT obscuredChanged();
}

void RegisterModel::setTermsAccepted(bool accepted) {
    if (accepted == m_termsAccepted)
        return;
    m_termsAccepted = accepted;
    Q_EMIT termsAcceptedChanged();
}

void RegisterModel::setLoading(bool loading) {
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

// One signal covers all three messages, so they are compared and set together. Setters pass the
// members themselves as arguments; that works because each one is passed in its own position.
// Passing m_emailError as the password message would read the e-mail text just assigned.
void RegisterModel::setFieldErrors(const QString& email, const QString& password, const QString& confirm) {
    if (email == m_emailError && password == m_passwordError && confirm == m_confirmError)
        return;
    m_emailError = email;
    m_passwordError = password;
    m_confirmError = confirm;
    Q_EMIT fieldErrorsChanged();
}

void RegisterModel::loadCaptchaConfig() {
    loadCaptchaConfigTask();
}

QCoro::Task<> RegisterModel::loadCaptchaConfigTask() {
    // Only the latest load may set the state: a retry overtakes an older answer.
    const int serial = ++m_configSerial;
    m_configLoading = true;
    m_configError.clear();
    Q_EMIT configChanged();
    const QPointer<RegisterModel> self(this);

    const CaptchaConfigResult result =
        co_await fetchRegistrationConfig(guestApiClient(), endpoints().apiBaseUrl);
    // For example, a first load has serial 1 and a retry makes it 2; when the first answer comes
    // late, 1 differs from 2 and it ends here without touching the state or showing a toast.
    if (!self || serial != self->m_configSerial)
        co_return;
    self->m_configLoading = false;
    if (result.ok()) {
        self->m_captcha = *result.config;
        self->m_configError.clear();
    } else {
        // An empty error is replaced because submitRegister recognises a failed load only by
        // m_configError not being empty. m_captcha keeps its former value here.
        self->m_configError =
            result.error.isEmpty() ? QString::fromLatin1(kCaptchaUnavailable) : result.error;
    }
    Q_EMIT self->configChanged();
    if (!result.ok())
        showToast(ToastType::err, AppStrings().registerCaptchaCheckFailed2());
}

void RegisterModel::applyCaptchaConfig(bool enabled, const QString& siteKey) {
    // Raising the serial without starting a load makes a running one fail its check. That load
    // will then not clear the loading flag, so it is cleared here.
    ++m_configSerial;
    m_configLoading = false;
    m_configError.clear();
    m_captcha = CaptchaConfig{enabled, enabled ? siteKey : QString()};
    Q_EMIT configChanged();
}

void RegisterModel::submit() {
    if (m_loading)
        return;
    submitRegister();
}

QCoro::Task<> RegisterModel::submitRegister() {
    if (m_loading)
        co_return;
    const AppStrings s;
    const QString email = m_email.trimmed();
    const QString invite = m_inviteCode.trimmed();
    const QString password = m_password;
    const RegisterFieldErrors errors = validateRegisterForm(email, password, m_confirmation);
    // Done before the terms check, so field messages appear along with the terms toast, and
    // messages from an earlier attempt go away once the input passes.
    setFieldErrors(errors.email, errors.password, errors.confirm);
    if (!m_termsAccepted) {
        showToast(ToastType::err, s.registerErrAgreeTerms());
        co_return;
    }
    if (!errors.ok())
        co_return;
    // The order matters: m_captcha says something about the backend only after loading has ended
    // without error. m_configLoading starts as true, so a submit before the first load also stops
    // here.
    if (m_configLoading) {
        showToast(ToastType::info, s.registerCheckingCaptcha());
        co_return;
    }
    if (!m_configError.isEmpty()) {
        showToast(ToastType::err, s.registerCaptchaCheckFailed());
        co_return;
    }
    if (m_captcha.enabled) {
        showToast(ToastType::err, s.registerCaptchaNotSupported());
        co_return;
    }

    // Nothing suspends between the m_loading test and this line, so two submits cannot both get
    // through.
    setLoading(true);
    const QPointer<RegisterModel> self(this);
    const nlohmann::ordered_json body = {{"email", email.toStdString()},
                                         {"password", password.toStdString()},
                                         {"email_code", ""},
                                         {"invite_code", invite.toStdString()}};
    const ApiResult result = co_await apiPost(endpoints().apiUrl(QString::fromLatin1(api::kRegister)), body);
    // With the model gone the outcome is dropped silently, success included.
    if (!self)
        co_return;
    self->setLoading(false);
    if (result.ok()) {
        showToast(ToastType::success, AppStrings().registerSuccess());
        // Emitted last, after loading is reset: a handler may close the screen and destroy the
        // model, and nothing uses self afterwards.
        Q_EMIT self->finished();
    } else {
        showToast(ToastType::err,
                  AppStrings().registerFailed() + QStringLiteral(" - ") + apiErrorMessage(result.error()));
    }
}

void RegisterModel::openWebRegister() {
    if (!openExternalUrl(webRegisterUrl(endpoints())))
        showToast(ToastType::err, AppStrings().registerCannotOpenBrowser());
}

} // namespace quolva
