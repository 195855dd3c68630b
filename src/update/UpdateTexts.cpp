/*
 * Formats the numbers of a running download, picks a file ending from a link and words failures;
 * each function works from its argument alone and keeps nothing.
 */
#include "UpdateTexts.h"

#include "ApiErrorMessages.h"

#include <QUrl>
#include <cmath>

namespace quolva {

QString formatByteSize(qint64 bytes) {
    if (bytes <= 0)
        return QStringLiteral("0 B");
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    // The logarithm to base 1024 picks the unit: 1536 gives 1.06, so index 1 and "1.50 KB". The
    // clamp keeps the index inside the table.
    const int index = std::clamp(int(std::floor(std::log(double(bytes)) / std::log(1024.0))), 0, 4);
    const double value = double(bytes) / std::pow(1024.0, index);
    return QString::number(value, 'f', index == 0 ? 0 : 2) + u' ' + QLatin1String(units[index]);
}

QString formatSpeed(double bytesPerSecond) {
    if (!(bytesPerSecond > 0))
        return QString();
    return formatByteSize(qint64(bytesPerSecond)) + QStringLiteral("/s");
}

QString formatEta(double seconds) {
    if (!std::isfinite(seconds) || !(seconds > 0))
        return QStringLiteral("--");
    // Rounding comes before the choice of form, so 59.6 becomes 60 and reads "1m 0s", not "60s".
    const qint64 s = std::llround(seconds);
    if (s < 60)
        return QString::number(s) + u's';
    if (s >= 3600)
        return QStringLiteral("%1h %2m").arg(s / 3600).arg((s % 3600) / 60);
    return QStringLiteral("%1m %2s").arg(s / 60).arg(s % 60);
}

QString installerExtension(const QString& link) {
    const QUrl url(link);
    const QString path = url.isValid() ? url.path().toLower() : QString();
    // Only the path is compared, so a query after the name does no harm: "/a.DEB?x=1" gives
    // ".deb".
    for (const char* ending : {".apk", ".dmg", ".exe", ".deb"}) {
        if (path.endsWith(QLatin1String(ending)))
            return QLatin1String(ending);
    }
    return QStringLiteral(".deb");
}

QString updateErrorMessage(const ApiError& failure) {
    if (failure.origin == ApiError::Origin::httpClient)
        return apiErrorMessage(failure);
    return unknownErrorWithDetail(failure.message);
}

ApiError updateFailure(const QString& text) {
    return ApiError::other(ApiErrorCause::other, text);
}

} // namespace quolva
