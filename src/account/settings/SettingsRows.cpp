/*
 * Turns raw settings values into what the settings rows show, and typed text back into a value
 * within range. The cycle field works in two steps: typed text is stripped to digits, and those
 * digits become minutes. The DNS functions share one list whose index is the preset's value, so
 * the order of that list is part of its meaning.
 */
#include "SettingsRows.h"

#include "AppStrings.h"

#include <algorithm>

namespace quolva {

namespace {

constexpr qint64 kDefaultCycleMinutes = 660;
constexpr qint64 kMaxCycleMinutes = 99999;
const QString kDot = QStringLiteral(" \u00B7 ");

} // namespace

QString cycleDigits(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        // QChar's own digit test would also accept digits of other scripts; this range keeps to
        // ASCII.
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

qint64 cycleMinutesFromDigits(const QString& digits) {
    if (digits.isEmpty())
        return kDefaultCycleMinutes;
    bool ok = false;
    const qint64 minutes = digits.toLongLong(&ok);
    // Digits from cycleDigits fail to parse only when the number does not fit 64 bits, so a
    // failure means too large.
    if (!ok)
        return kMaxCycleMinutes;
    // "0" and "000" become 1, "0090" becomes 90 and "100000" becomes 99999.
    return std::clamp<qint64>(minutes, 1, kMaxCycleMinutes);
}

QString routingRuleSummary(const RoutingRuleSet& set) {
    const AppStrings texts;
    if (hasNoRules(set))
        return texts.settingsRoutingDirectProxyBlock();
    QStringList parts;
    if (!set.direct.isEmpty())
        parts.append(texts.settingsRoutingDirectCount(int(set.direct.size())));
    if (!set.proxy.isEmpty())
        parts.append(QString::number(set.proxy.size()) + u' ' + texts.routingViaVpn());
    if (!set.block.isEmpty())
        parts.append(texts.settingsRoutingBlockCount(int(set.block.size())));
    return parts.join(kDot);
}

const QList<DnsPreset>& dnsPresets() {
    // Built once, at the first call; the reference handed out stays valid until static
    // destruction.
    static const QList<DnsPreset> presets = {
        {QStringLiteral("Google DNS"),
         QStringLiteral("M\u1eb7c \u0111\u1ecbnh \u00B7 Nhanh, \u1ed5n \u0111\u1ecbnh v\u00e0 "
                        "t\u01b0\u01a1ng th\u00edch r\u1ed9ng")},
        {QStringLiteral("Cloudflare DNS"),
         QStringLiteral("\u01afu ti\u00ean quy\u1ec1n ri\u00eang t\u01b0 v\u00e0 t\u1ed1c \u0111\u1ed9")},
        {QStringLiteral("AdGuard DNS"),
         QStringLiteral("Ch\u1eb7n qu\u1ea3ng c\u00e1o v\u00e0 tr\u00ecnh theo d\u00f5i")},
        {QStringLiteral("Quad9 DNS"),
         QStringLiteral(
             "Ch\u1eb7n t\u00ean mi\u1ec1n \u0111\u1ed9c h\u1ea1i v\u00e0 l\u1eeba \u0111\u1ea3o")},
    };
    return presets;
}

QString dnsPresetSubtitle(int preset) {
    const QList<DnsPreset>& presets = dnsPresets();
    const DnsPreset& shown = presets.at(preset >= 0 && preset < presets.size() ? preset : 0);
    return shown.label + kDot + shown.note;
}

QVariantList dnsPresetRows() {
    QVariantList rows;
    const QList<DnsPreset>& presets = dnsPresets();
    for (int value = 0; value < presets.size(); ++value)
        rows.append(QVariantMap{{QStringLiteral("value"), value},
                                {QStringLiteral("label"), presets.at(value).label},
                                {QStringLiteral("note"), presets.at(value).note}});
    return rows;
}

} // namespace quolva
