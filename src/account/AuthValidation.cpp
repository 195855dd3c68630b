#include "AuthValidation.h"

#include "AppStrings.h"

namespace quolva {

namespace {
// Characters as the user sees them typed: code points, not UTF-16 units.
qsizetype characterCount(const QString& text) {
    return text.toUcs4().size();
}
} // namespace

LoginFieldErrors validateLoginForm(const QString& email, const QString& password) {
    const AppStrings s;
    LoginFieldErrors errors;
    if (email.isEmpty())
        errors.email = s.inputMail();
    else if (password.isEmpty())
        errors.password = s.inputPass();
    else if (characterCount(password) < kLoginPasswordMinLength)
        errors.password = s.requiredPass();
    return errors;
}

RegisterFieldErrors validateRegisterForm(const QString& email, const QString& password,
                                         const QString& confirmation) {
    const AppStrings s;
    RegisterFieldErrors errors;
    if (email.isEmpty())
        errors.email = s.registerErrEmailEmpty();
    if (password.isEmpty())
        errors.password = s.registerErrPassEmpty();
    else if (characterCount(password) < kLoginPasswordMinLength)
        errors.password = s.registerErrPassMin8();
    if (confirmation.isEmpty())
        errors.confirm = s.registerErrPass2Empty();
    else if (confirmation != password)
        errors.confirm = s.registerErrPass2Mismatch();
    return errors;
}

ResetFieldErrors validateResetForm(const QString& email, const QString& code, const QString& password,
                                   const QString& confirmation) {
    const AppStrings s;
    ResetFieldErrors errors;
    if (email.isEmpty())
        errors.email = s.forgotErrEmailEmpty();
    if (code.isEmpty())
        errors.code = s.forgotErrCodeEmpty();
    if (password.isEmpty())
        errors.password = s.registerErrPassEmpty();
    if (confirmation.isEmpty())
        errors.confirm = s.registerErrPass2Empty();
    if (!password.isEmpty() && characterCount(password) < kResetPasswordMinLength)
        errors.password = s.forgotErrPassMin6();
    if (!confirmation.isEmpty() && confirmation != password)
        errors.confirm = s.registerErrPass2Mismatch();
    return errors;
}

} // namespace quolva
