#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace quolva {

enum class RoutingMatcherType { domain, full, keyword, geoSite, geoIp };

QString matcherTypeName(RoutingMatcherType type);
// The matcher whose value name equals the name exactly; `domain` for anything else.
RoutingMatcherType matcherTypeByName(const std::optional<QString>& name);

struct RoutingRule {
    RoutingMatcherType matcher = RoutingMatcherType::domain;
    QString value; // never empty

    // The core's form: "domain:", "full:", "keyword:", "geosite:" or "geoip:" + value.
    QString coreValue() const;

    bool operator==(const RoutingRule& other) const = default;
};

using RoutingRuleList = QList<RoutingRule>;

struct RoutingRuleSet {
    RoutingRuleList direct;
    RoutingRuleList proxy;
    RoutingRuleList block;
    QString domainStrategy = QStringLiteral("IPIfNonMatch");

    RoutingRuleSet copyWith(std::optional<RoutingRuleList> direct = {},
                            std::optional<RoutingRuleList> proxy = {},
                            std::optional<RoutingRuleList> block = {},
                            std::optional<QString> domainStrategy = {}) const;

    bool operator==(const RoutingRuleSet& other) const = default;
};

QString ruleToCoreValue(const RoutingRule& rule);
// Every matcher but geoIp names domains.
bool isDomainRule(const RoutingRule& rule);
// The direct, proxy and block lists are all empty.
bool hasNoRules(const RoutingRuleSet& set);
inline bool hasRules(const RoutingRuleSet& set) {
    return !hasNoRules(set);
}
// Any rule of the three lists is a domain rule.
bool hasDomainRules(const RoutingRuleSet& set);

nlohmann::ordered_json routingRuleToJson(const RoutingRule& rule);
nlohmann::ordered_json routingRulesToJson(const RoutingRuleSet& set);
QString routingRulesToJsonText(const RoutingRuleSet& set);

// Tolerant readers: every malformed part falls back (whole text to the default
// set, a strategy to "IPIfNonMatch", a list to empty, an item to skipped).
RoutingRuleSet parseRoutingRuleSet(const std::optional<QString>& text);
RoutingRuleSet parseRoutingRuleSetMap(const nlohmann::ordered_json& map);
RoutingRuleList parseRuleList(const nlohmann::ordered_json& value);
std::optional<RoutingRule> parseRoutingRule(const nlohmann::ordered_json& item);

// ROUTING_MANAGER_RULES in the preference store.
RoutingRuleSet loadRoutingRules();
QCoro::Task<bool> persistRoutingRules(RoutingRuleSet set);

} // namespace quolva
