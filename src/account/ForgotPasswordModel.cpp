#include "ForgotPasswordModel.h"

#include "ApiClient.h"
#include "AppStrings.h"
#include "AppTexts.h"
#include "AuthValidation.h"
#include "ToastService.h"

#include <QPointer>

namespace quolva {

namespace {
std::chrono::milliseconds g_tick{1000};
} // namespace

void ForgotPasswordModel::setCountdownTick(std::chrono::milliseconds tick) {
    g_tick = tick;
}

std::chrono::milliseconds ForgotPasswordModel::countdownTick() {
    return g_tick;
}

ForgotPasswordModel::ForgotPasswordModel(QObject* parent) : QObject(parent) {
    m_countdownTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_countdownTimer, &QTimer::timeout, this, &ForgotPasswordModel::tick);
    // The label is a translated text: follow a language switch.
    connect(AppTexts::instance(), &AppTexts::changed, this, &ForgotPasswordModel::sendLabelChanged);
}

QString ForgotPasswordModel::sendLabel() const {
    const QString send = AppStrings().forgotSend();
    if (m_countdown < 1)
        return send;
    return send + QStringLiteral(" (") + QString::number(m_countdown) + QStringLiteral("s)");
}

void ForgotPasswordModel::setEmail(const QString& text) {
    if (text == m_email)
        return;
    m_email = text;
    Q_EMIT emailChanged();
    setFieldErrors(QString(), m_codeError, m_passwordError, m_confirmError);
}

void ForgotPasswordModel::setCode(const QString& text) {
    if (text == m_code)
        return;
    m_code = text;
    Q_EMIT codeChanged();
    setFieldErrors(m_emailError, QString(), m_passwordError, m_confirmError);
}

void ForgotPasswordModel::setPassword(const QString& text) {
    if (text == m_password)
        return;
    m_password = text;
    Q_EMIT passwordChanged();
    setFieldErrors(m_emailError, m_codeError, QString(), m_confirmError);
}

void ForgotPasswordModel::setConfirmation(const QString& text) {
    if (text == m_confirmation)
        return;
    m_confirmation = text;
    Q_EMIT confirmationChanged();
    setFieldErrors(m_emailError, m_codeError, m_passwordError, QString());
}

void ForgotPasswordModel::setPasswordObscured(bool obscured) {
    if (obscured == m_passwordObscured)
        return;
    m_passwordObscured = obscured;
    Q_EMIT obscuredChanged();
}

void ForgotPasswordModel::setConfirmObscured(bool obscured) {
    if (obscured == m_confirmObscured)
        return;
    m_confirmObscured = obscured;
    Q_EMIT obscuredChanged();
}

void ForgotPasswordModel::setSending(bool sending) {
    if (sending == m_sending)
        return;
    m_sending = sending;
    Q_EMIT sendStateChanged();
}

void ForgotPasswordModel::setCountdown(int seconds) {
    if (seconds == m_countdown)
        return;
    m_countdown = seconds;
    Q_EMIT sendStateChanged();
    Q_EMIT sendLabelChanged();
}

void ForgotPasswordModel::setFieldErrors(const QString& email, const QString& code, const QString& password,
                                         const QString& confirm) {
    if (email == m_emailError && code == m_codeError && password == m_passwordError &&
        confirm == m_confirmError)
        return;
    m_emailError = email;
    m_codeError = code;
    m_passwordError = password;
    m_confirmError = confirm;
    Q_EMIT fieldErrorsChanged();
}

void ForgotPasswordModel::startResendCountdown() {
    m_countdownTimer.stop();
    setCountdown(kResendSeconds);
    m_countdownTimer.start(g_tick);
}

void ForgotPasswordModel::tick() {
    if (m_countdown > 1) {
        setCountdown(m_countdown - 1);
        return;
    }
    m_countdownTimer.stop();
    setCountdown(0);
}

void ForgotPasswordModel::sendCode() {
    if (!sendEnabled())
        return;
    sendResetCode();
}

QCoro::Task<> ForgotPasswordModel::sendResetCode() {
    if (m_sending)
        co_return;
    const QString email = m_email.trimmed();
    setFieldErrors(QString(), QString(), QString(), QString());
    if (email.isEmpty()) {
        setFieldErrors(AppStrings().forgotErrEmailEmpty(), QString(), QString(), QString());
        co_return;
    }
    setSending(true);
    const QPointer<ForgotPasswordModel> self(this);
    const nlohmann::ordered_json body = {{"email", email.toStdString()}, {"recaptcha_data", ""}};
    const ApiResult result =
        co_await apiPost(endpoints().apiUrl(QString::fromLatin1(api::kSendEmailVerify)), body);
    if (!self)
        co_return;
    if (result.ok()) {
        showToast(ToastType::success, AppStrings().forgotCodeSent());
        self->startResendCountdown();
    } else {
        const QString failed = AppStrings().forgotCodeSendFailed();
        self->setFieldErrors(failed, self->m_codeError, self->m_passwordError, self->m_confirmError);
        showToast(ToastType::err, failed);
    }
    self->setSending(false);
}

void ForgotPasswordModel::submit() {
    if (m_loading)
        return;
    submitPasswordReset();
}

QCoro::Task<> ForgotPasswordModel::submitPasswordReset() {
    if (m_loading)
        co_return;
    const QString email = m_email.trimmed();
    const QString code = m_code.trimmed();
    const QString password = m_password;
    const ResetFieldErrors errors = validateResetForm(email, code, password, m_confirmation);
    setFieldErrors(errors.email, errors.code, errors.password, errors.confirm);
    if (!errors.ok())
        co_return;

    m_loading = true;
    Q_EMIT loadingChanged();
    const QPointer<ForgotPasswordModel> self(this);
    const nlohmann::ordered_json body = {{"email", email.toStdString()},
                                         {"password", password.toStdString()},
                                         {"email_code", code.toStdString()},
                                         {"recaptcha_data", ""}};
    const ApiResult result = co_await apiPost(endpoints().apiUrl(QString::fromLatin1(api::kForget)), body);
    if (!self)
        co_return;
    self->m_loading = false;
    Q_EMIT self->loadingChanged();
    if (result.ok()) {
        showToast(ToastType::success, AppStrings().forgotResetSuccess());
        Q_EMIT self->finished();
    } else {
        showToast(ToastType::err, AppStrings().forgotResetFailed());
    }
}

} // namespace quolva
