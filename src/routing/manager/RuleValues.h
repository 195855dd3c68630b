#pragma once

// What the add-rule dialog accepts as a rule's value, and the form it is stored in.

#include "RoutingRules.h"

#include <QString>
#include <optional>

namespace quolva {

// Trimmed and lower-cased, without one leading matcher prefix ("domain:", "full:",
// "keyword:", "geosite:", "geoip:", "regexp:", "ext:", whatever the type) and, for
// domain and full rules, without one leading "www.".
QString normalizeRuleValue(RoutingMatcherType type, const QString& text);
// The message for a value the type does not accept; none when it is accepted. The
// length limit (253) counts the trimmed input before it is normalised.
std::optional<QString> validateRuleValue(RoutingMatcherType type, const QString& text);
// The input's hint for the type.
QString ruleValueHint(RoutingMatcherType type);
// The chip label: "Domain", "Full", "Keyword", "GeoSite", "GeoIP".
QString matcherChipLabel(RoutingMatcherType type);

} // namespace quolva
