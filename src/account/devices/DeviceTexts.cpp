/*
 * Builds the short texts of the device rows; formatLastSeen tries its ranges from the shortest up,
 * so each test relies on the earlier ones having failed.
 */
#include "DeviceTexts.h"

#include "AppStrings.h"

#include <QDateTime>

namespace quolva {

namespace {

// The largest moment a date can hold: 8,640,000,000,000,000 ms from 1970.
constexpr qint64 kLastRepresentableSecond = 8'640'000'000'000LL;

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString formatLastSeen(qint64 lastSeenAt, qint64 nowSeconds) {
    const AppStrings texts;
    if (lastSeenAt < 1)
        return texts.deviceNoActivity();
    if (lastSeenAt > kLastRepresentableSecond)
        return QStringLiteral("--");
    // A time slightly ahead of this clock gives a negative difference and also reads as just now.
    const qint64 elapsed = nowSeconds - lastSeenAt;
    if (elapsed < 60)
        return texts.deviceJustNow();
    // Integer division rounds down: 150 seconds is 2 minutes.
    if (elapsed < 3600)
        return texts.deviceMinutesAgo(int(elapsed / 60));
    if (elapsed < 24 * 3600)
        return texts.deviceHoursAgo(int(elapsed / 3600));
    // Exactly seven days no longer passes and is shown as a date.
    if (elapsed < 7 * 24 * 3600)
        return texts.deviceDaysAgo(int(elapsed / (24 * 3600)));
    const QDateTime local = QDateTime::fromSecsSinceEpoch(lastSeenAt).toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    return twoDigits(date.day()) + u'/' + twoDigits(date.month()) + u'/' + QString::number(date.year()) +
           u' ' + twoDigits(time.hour()) + u':' + twoDigits(time.minute());
}

QString shortHardwareId(const QString& hwidHint) {
    if (hwidHint.size() <= 10)
        return hwidHint;
    // Eleven characters are the first to be cut: "abcdefghijk" becomes "abcdef...hijk".
    return hwidHint.left(6) + QStringLiteral("...") + hwidHint.right(4);
}

QString deviceCountText(qint64 n) {
    return AppStrings().deviceCountLabel(int(n));
}

} // namespace quolva
