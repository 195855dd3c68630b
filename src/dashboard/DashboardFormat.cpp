/*
 * Turns durations, fractions and ids into the dashboard's short texts, with no state kept between
 * calls.
 */
#include "DashboardFormat.h"

#include <cmath>

namespace quolva {

namespace {

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString durationText(std::chrono::microseconds duration) {
    const qint64 d = duration.count();
    const qint64 hours = d / 3600000000LL;
    // Whole minutes less those of the full hours: 3725 seconds make 62 - 60 = 2, so the text is
    // "01:02:05".
    const qint64 minutes = d / 60000000LL - hours * 60;
    const qint64 seconds = d / 1000000LL - (d / 60000000LL) * 60;
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
}

QString percentText(double fraction) {
    const double p = fraction * 100;
    if (p >= 100)
        return QStringLiteral("100%");
    // The unrounded value picks the branch, so 9.96 keeps its decimal and 99.6 rounds up to
    // "100%".
    if (p < 10)
        return QString::number(std::round(p * 10) / 10, 'f', 1) + QLatin1Char('%');
    return QString::number(std::round(p), 'f', 0) + QLatin1Char('%');
}

QString hardwareIdText(const std::optional<QString>& id) {
    if (!id)
        return QStringLiteral("...");
    if (id->size() <= 16)
        return *id;
    return id->left(8) + QChar(0x2026) + id->right(6);
}

} // namespace quolva
