/*
 * Derives a shown name, a platform and a platform label from the stored device label, and matches
 * a stored hardware-id hint against this machine's id. The label functions all start from
 * cleanDeviceName, so their patterns meet single blanks and none at either end. devicePlatformOf
 * picks the platform by plain substring search, and devicePlatformLabel then applies that
 * platform's version pattern. The only state kept is the set of static patterns, built on first
 * use.
 */
#include "DeviceNames.h"

#include "AppStrings.h"

#include <QRegularExpression>

namespace quolva {

namespace {

// Unicode properties also widen \b and \s, so a non-ASCII letter directly beside a platform word
// counts as part of that word.
constexpr auto kCaseless =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// The first group of the pattern in the name, or empty.
QString versionIn(const QString& name, const QRegularExpression& pattern) {
    const QRegularExpressionMatch match = pattern.match(name);
    // Group 1 is optional in the platform patterns: a bare "macOS" matches but captures nothing,
    // which also gives empty.
    return match.hasMatch() ? match.captured(1) : QString();
}

QString withVersion(const QString& label, const QString& version) {
    return version.isEmpty() ? label : label + u' ' + version;
}

} // namespace

bool isCurrentDevice(const UserDevice& device, const QString& currentHwid) {
    const QString current = currentHwid.trimmed().toLower();
    const QString hint = device.hwidHint.trimmed().toLower();
    // Without this, an empty hint and an empty id would compare equal below and mark the device as
    // this machine.
    if (current.isEmpty() || hint.isEmpty())
        return false;
    if (hint == current)
        return true;
    // In a shorter id the first 6 and last 6 characters would overlap, so only the full comparison
    // counts.
    if (current.size() < 12)
        return false;
    // For the id "a1b2c3d4e5f6a7b8" the accepted short hints are "a1b2c3d4e5f6", "c3d4e5f6a7b8"
    // and "a1b2c3f6a7b8".
    return hint == current.left(12) || hint == current.right(12) ||
           hint == current.left(6) + current.right(6);
}

QString cleanDeviceName(const UserDevice& device) {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QString name = device.deviceName;
    // Bullets go first, so the blanks they leave are collapsed by the next step.
    name.replace(QChar(0x2022), u' ');
    name.replace(whiteSpace, QStringLiteral(" "));
    return name.trimmed();
}

QString deviceDisplayName(const UserDevice& device) {
    // The leading blank is required, so a label that begins with its platform word, such as
    // "Windows PC", has no match there and is shown whole.
    static const QRegularExpression platformWord(
        QStringLiteral("\\s+(macOS|Android|iPadOS|iOS|Windows|Linux)\\b"), kCaseless);
    // Two to four number parts with an optional suffix: "(1.2.3)" and "(1.2.3-beta.1)" match at
    // the end of the label, "(14)" does not.
    static const QRegularExpression appVersion(
        QStringLiteral("\\((\\d+(?:\\.\\d+){1,3}(?:[-+][A-Za-z0-9.]+)?)\\)\\s*$"));
    const QString cleaned = cleanDeviceName(device);
    if (cleaned.isEmpty())
        return AppStrings().deviceUnknownName();
    const QRegularExpressionMatch platform = platformWord.match(cleaned);
    if (!platform.hasMatch())
        return cleaned;
    const QString head = cleaned.left(platform.capturedStart()).trimmed();
    if (head.isEmpty())
        return cleaned;
    const QRegularExpressionMatch version = appVersion.match(cleaned);
    if (!version.hasMatch())
        return head;
    // "Pixel 8 Android 14 (1.2.3)" becomes "Pixel 8 (1.2.3)".
    return head + QStringLiteral(" (") + version.captured(1) + u')';
}

UserDevicePlatform devicePlatformOf(const UserDevice& device) {
    const QString name = cleanDeviceName(device).toLower();
    // The first hit wins, so a label holding both "android" and "linux" is android.
    if (name.contains(QLatin1String("android")))
        return UserDevicePlatform::android;
    if (name.contains(QLatin1String("ipad")) || name.contains(QLatin1String("ios")))
        return UserDevicePlatform::ios;
    if (name.contains(QLatin1String("macos")))
        return UserDevicePlatform::macos;
    if (name.contains(QLatin1String("windows")))
        return UserDevicePlatform::windows;
    if (name.contains(QLatin1String("linux")))
        return UserDevicePlatform::linux;
    return UserDevicePlatform::unknown;
}

QString devicePlatformLabel(const UserDevice& device) {
    // The version ends at a blank or an opening bracket: "macOS Version 14.2 (1.2.3)" gives
    // "14.2", and "macOS (1.2.3)" gives none.
    static const QRegularExpression macVersion(QStringLiteral("\\bmacOS(?:\\s+Version)?(?:\\s+([^\\s(]+))?"),
                                               kCaseless);
    static const QRegularExpression androidVersion(QStringLiteral("\\bAndroid(?:\\s+([^\\s(]+))?"),
                                                   kCaseless);
    static const QRegularExpression appleMobileVersion(QStringLiteral("\\b(?:iPadOS|iOS)(?:\\s+([^\\s(]+))?"),
                                                       kCaseless);
    const QString cleaned = cleanDeviceName(device);
    switch (devicePlatformOf(device)) {
    case UserDevicePlatform::windows:
        return QStringLiteral("Windows");
    case UserDevicePlatform::linux:
        return QStringLiteral("Linux");
    case UserDevicePlatform::macos:
        return withVersion(QStringLiteral("macOS"), versionIn(cleaned, macVersion));
    case UserDevicePlatform::android:
        return withVersion(QStringLiteral("Android"), versionIn(cleaned, androidVersion));
    case UserDevicePlatform::ios: {
        // Both systems share the ios platform; a label with "iPad" but no "iPadOS" is labelled
        // iOS.
        const QString label = cleaned.toLower().contains(QLatin1String("ipados")) ? QStringLiteral("iPadOS")
                                                                                  : QStringLiteral("iOS");
        return withVersion(label, versionIn(cleaned, appleMobileVersion));
    }
    case UserDevicePlatform::unknown:
        break;
    }
    return AppStrings().deviceUnknownPlatform();
}

} // namespace quolva
