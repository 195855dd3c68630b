#pragma once

#include <QString>

namespace quolva {

// The local checks of the three authentication forms. Each gives the message
// for every field, empty when the field is fine, in the current language.

struct LoginFieldErrors {
    QString email;
    QString password;
    bool ok() const { return email.isEmpty() && password.isEmpty(); }
};
// Stops at the first failing field; the e-mail is not trimmed and its form is not checked.
LoginFieldErrors validateLoginForm(const QString& email, const QString& password);

struct RegisterFieldErrors {
    QString email;
    QString password;
    QString confirm;
    bool ok() const { return email.isEmpty() && password.isEmpty() && confirm.isEmpty(); }
};
// Checks all three fields, so several messages can show at once.
RegisterFieldErrors validateRegisterForm(const QString& email, const QString& password,
                                         const QString& confirmation);

struct ResetFieldErrors {
    QString email;
    QString code;
    QString password;
    QString confirm;
    bool ok() const { return email.isEmpty() && code.isEmpty() && password.isEmpty() && confirm.isEmpty(); }
};
// The new password needs 6 characters here, where sign-in and registration ask for 8.
ResetFieldErrors validateResetForm(const QString& email, const QString& code, const QString& password,
                                   const QString& confirmation);

inline constexpr int kLoginPasswordMinLength = 8;
inline constexpr int kResetPasswordMinLength = 6;

} // namespace quolva
