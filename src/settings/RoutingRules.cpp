/*
 * Turns routing rule sets into JSON and back, answers questions about them, and keeps the current
 * set as one encrypted preference. Loading goes from the stored text to the set, then to its three
 * lists, then to single rules, and each level replaces what it cannot use instead of failing.
 * Saving takes the reverse path through routingRulesToJsonText. The names stored in JSON, such as
 * "geoSite", are separate from the prefixes coreValue builds, such as "geosite:".
 */
#include "RoutingRules.h"

#include "OutsideJson.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "ValueNames.h"

#include <algorithm>
#include <array>

namespace quolva {

namespace {
using Json = nlohmann::ordered_json;

// In the order of RoutingMatcherType, as is kPrefixes in coreValue; a new or moved enumerator
// needs both tables changed.
constexpr std::array<const char*, 5> kMatcherNames = {"domain", "full", "keyword", "geoSite", "geoIp"};

// A member as text: strings as they are, numbers and truth values in their JSON
// form; missing or null as none.
std::optional<QString> memberText(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number() || it->is_boolean())
        return QString::fromStdString(it->dump());
    // A nested array or object becomes text too, as compact JSON, so only a missing or null member
    // counts as absent.
    return QString::fromStdString(it->dump());
}

bool isKnownStrategy(const QString& s) {
    return s == QLatin1String("AsIs") || s == QLatin1String("IPIfNonMatch") ||
           s == QLatin1String("IPOnDemand");
}
} // namespace

QString matcherTypeName(RoutingMatcherType type) {
    return valueName(kMatcherNames, type);
}

RoutingMatcherType matcherTypeByName(const std::optional<QString>& name) {
    if (!name)
        return RoutingMatcherType::domain;
    return valueByName<RoutingMatcherType>(kMatcherNames, *name).value_or(RoutingMatcherType::domain);
}

QString RoutingRule::coreValue() const {
    static constexpr std::array kPrefixes = {"domain:", "full:", "keyword:", "geosite:", "geoip:"};
    // The enumerator's number is the index: geoIp is 4, so the value "cn" becomes "geoip:cn".
    return QLatin1String(kPrefixes[std::size_t(matcher)]) + value;
}

QString ruleToCoreValue(const RoutingRule& rule) {
    return rule.coreValue();
}

bool isDomainRule(const RoutingRule& rule) {
    return rule.matcher != RoutingMatcherType::geoIp;
}

bool hasNoRules(const RoutingRuleSet& set) {
    return set.direct.isEmpty() && set.proxy.isEmpty() && set.block.isEmpty();
}

bool hasDomainRules(const RoutingRuleSet& set) {
    for (const RoutingRuleList* list : {&set.direct, &set.proxy, &set.block}) {
        if (std::any_of(list->begin(), list->end(), isDomainRule))
            return true;
    }
    return false;
}

RoutingRuleSet RoutingRuleSet::copyWith(std::optional<RoutingRuleList> newDirect,
                                        std::optional<RoutingRuleList> newProxy,
                                        std::optional<RoutingRuleList> newBlock,
                                        std::optional<QString> newStrategy) const {
    // An argument left out keeps the current part, whereas an empty list that is passed in clears
    // it.
    RoutingRuleSet set = *this;
    if (newDirect)
        set.direct = std::move(*newDirect);
    if (newProxy)
        set.proxy = std::move(*newProxy);
    if (newBlock)
        set.block = std::move(*newBlock);
    if (newStrategy)
        set.domainStrategy = std::move(*newStrategy);
    return set;
}

Json routingRuleToJson(const RoutingRule& rule) {
    Json object = Json::object();
    object["type"] = matcherTypeName(rule.matcher).toStdString();
    object["value"] = rule.value.toStdString();
    return object;
}

Json routingRulesToJson(const RoutingRuleSet& set) {
    auto list = [](const RoutingRuleList& rules) {
        // Starting from an explicit array makes an empty list come out as [] and not as null.
        Json array = Json::array();
        for (const auto& rule : rules)
            array.push_back(routingRuleToJson(rule));
        return array;
    };
    // ordered_json keeps members in the order they are added, so equal sets give identical text.
    Json object = Json::object();
    object["direct"] = list(set.direct);
    object["proxy"] = list(set.proxy);
    object["block"] = list(set.block);
    object["domainStrategy"] = set.domainStrategy.toStdString();
    return object;
}

QString routingRulesToJsonText(const RoutingRuleSet& set) {
    return QString::fromStdString(routingRulesToJson(set).dump());
}

std::optional<RoutingRule> parseRoutingRule(const Json& item) {
    if (!item.is_object())
        return std::nullopt;
    // Trimming comes before the emptiness test, so a value of blanks alone is dropped and no rule
    // read here has an empty value. A number such as 443 is taken as the text "443".
    const QString value = memberText(item, "value").value_or(QString()).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return RoutingRule{matcherTypeByName(memberText(item, "type")), value};
}

RoutingRuleList parseRuleList(const Json& value) {
    RoutingRuleList rules;
    if (!value.is_array())
        return rules;
    for (const auto& item : value) {
        if (auto rule = parseRoutingRule(item))
            rules.append(std::move(*rule));
    }
    return rules;
}

RoutingRuleSet parseRoutingRuleSetMap(const Json& map) {
    RoutingRuleSet set;
    const QString strategy = memberText(map, "domainStrategy").value_or(QString());
    // The comparison is case-sensitive: "AsIs" is kept, "asis" becomes "IPIfNonMatch".
    set.domainStrategy = isKnownStrategy(strategy) ? strategy : QStringLiteral("IPIfNonMatch");
    // Stands in for a missing list. It is declared outside the lambda because member returns a
    // reference to it; being null, it is read by parseRuleList as an empty list.
    const Json none;
    auto member = [&](const char* name) -> const Json& {
        const auto it = map.find(name);
        return it == map.end() ? none : *it;
    };
    set.direct = parseRuleList(member("direct"));
    set.proxy = parseRuleList(member("proxy"));
    set.block = parseRuleList(member("block"));
    return set;
}

RoutingRuleSet parseRoutingRuleSet(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return {};
    const Json doc = parseOutsideJson(*text);
    if (!doc.is_object())
        return {};
    return parseRoutingRuleSetMap(doc);
}

RoutingRuleSet loadRoutingRules() {
    return parseRoutingRuleSet(readEncryptedString(prefs::kRoutingManagerRules));
}

QCoro::Task<bool> persistRoutingRules(RoutingRuleSet set) {
    // The set is a by-value parameter and the JSON text a temporary of the awaited expression, so
    // both stay alive in this coroutine's frame until the write ends.
    const bool written =
        co_await setEncryptedString(prefs::kRoutingManagerRules, routingRulesToJsonText(set));
    co_return written;
}

} // namespace quolva
