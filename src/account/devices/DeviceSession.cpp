/*
 * Removes the stored login only while it is still the token the caller used, reloading the
 * preferences before the comparison and again before the result is read.
 */
#include "DeviceSession.h"

#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "Preferences.h"

namespace quolva {

std::optional<QString> readLoginToken() {
    return readEncryptedString(QString::fromLatin1(prefs::kAuthData));
}

bool hasLoginToken() {
    return readLoginToken().has_value();
}

QCoro::Task<bool> clearSessionIfTokenUnchanged(std::optional<QString> token) {
    co_await reloadPreferences();
    if (readLoginToken() != token)
        co_return false;
    QCoro::Task<> removal = removeAuthToken();
    QCoro::Task<bool> signedOut = saveIsLoginWeb(false);
    co_await removal;
    // Both changes must finish before the reload, or the final check could read the old token.
    co_await signedOut;
    co_await reloadPreferences();
    co_return !hasLoginToken();
}

} // namespace quolva
