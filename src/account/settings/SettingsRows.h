#pragma once

// The texts and rules of the settings screen's rows that need no screen: the
// cycle field, the routing rule summary and the DNS presets.

#include "RoutingRules.h"

#include <QString>
#include <QVariantList>

namespace quolva {

// The cycle field's text with every character but 0-9 removed.
QString cycleDigits(const QString& text);
// The stored minutes for the digits: 660 when empty, else kept within 1 to 99999
// (a number too long to read counts as the upper limit).
qint64 cycleMinutesFromDigits(const QString& digits);

// "Custom direct / proxy / block rules" with no rule; else the counts of the
// non-empty lists joined by " · " (3 direct · 1 Via VPN).
QString routingRuleSummary(const RoutingRuleSet& set);

struct DnsPreset {
    QString label;
    QString note;
};
// The four presets in value order; labels and notes are shown as written in every language.
const QList<DnsPreset>& dnsPresets();
// The preset's label, " · " and its note (preset 0 outside 0..3).
QString dnsPresetSubtitle(int preset);
// {value, label, note} per preset, for views.
QVariantList dnsPresetRows();

} // namespace quolva
