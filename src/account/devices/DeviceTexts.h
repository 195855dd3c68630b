#pragma once

// The texts of a device row and of the slot count.

#include <QString>

namespace quolva {

// The activity text of a row for lastSeenAt (Unix seconds) at the moment
// nowSeconds: "No activity", "Just now", minutes, hours or days ago, or the local
// date and time as dd/MM/yyyy HH:mm beyond a week. A time too far out to be a
// date shows "--".
QString formatLastSeen(qint64 lastSeenAt, qint64 nowSeconds);

// The hint as it is up to 10 characters, else its first 6, "..." and its last 4.
QString shortHardwareId(const QString& hwidHint);

// "<n> devices" in the current language.
QString deviceCountText(qint64 n);

// What a row shows for an empty value.
inline QString orPlaceholder(const QString& text) {
    return text.isEmpty() ? QStringLiteral("--") : text;
}

} // namespace quolva
