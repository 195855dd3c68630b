/*
 * Builds the routing section in one pass through applyRouting, which collects rules in order of
 * precedence, adds the outbounds those rules name, and writes the section over any the document
 * already has. The user's rule lists are first grouped by member, then each group is wrapped into
 * a rule aimed at a fixed tag or at the connection's target. The document is changed in place; the
 * helpers that edit it leave it alone when the list they need is missing or is not an array.
 */
#include "RoutingSection.h"

#include <stdexcept>

namespace quolva {

using Json = nlohmann::ordered_json;

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

// The type is checked before get_ref, which throws when the tag is not a string.
bool hasTag(const Json& object, const std::string& tag) {
    const auto it = object.find("tag");
    return it != object.end() && it->is_string() && it->get_ref<const std::string&>() == tag;
}

// The set's own strategy counts only when it has rules. An empty set gives AsIs with optimize on
// and UseIp with it off, whatever strategy the user stored.
QString routingDomainStrategy(bool optimize, const RoutingRuleSet& ruleSet) {
    if (hasNoRules(ruleSet))
        return optimize ? QStringLiteral("AsIs") : QStringLiteral("UseIp");
    return ruleSet.domainStrategy;
}

// balancerTag must be set, since it is dereferenced unchecked; applyRouting calls this only for a
// balanced target. The core matches a selector as a tag prefix, so quolva-node- takes in
// quolva-node-0001 and the rest without listing them.
Json balancerObject(const RoutingTarget& target) {
    Json balancer = Json::object();
    balancer["tag"] = utf8(*target.balancerTag);
    balancer["selector"] = Json::array({kNodeOutboundTagPrefix});
    if (target.fallbackTag)
        balancer["fallbackTag"] = utf8(*target.fallbackTag);
    balancer["strategy"] = balancerStrategyJson(target.strategy);
    return balancer;
}

} // namespace

// Built on the first call and shared by reference afterwards. A "domain:" matcher covers the name
// and its subdomains, so domain:ru alone covers each host under .ru. The xn-- entries are in the
// ASCII form in which such names travel in DNS and TLS.
const QStringList& optimizeRoutingDomains() {
    // Russian and Russian-language top-level domains, then Russian and Chinese
    // services (search, social networks, mail and video, banks and payment,
    // messaging); the country-code domain first, the rest in alphabetical order.
    static const QStringList kDomains = {
        "domain:ru",           "domain:126.com",         "domain:126.net",
        "domain:163.com",      "domain:2gis.com",        "domain:360buyimg.com",
        "domain:alicdn.com",   "domain:alipay.com",      "domain:alipayobjects.com",
        "domain:avito.st",     "domain:baidu.com",       "domain:bdstatic.com",
        "domain:bilibili.com", "domain:boc.cn",          "domain:ccb.com",
        "domain:douyin.com",   "domain:gtimg.com",       "domain:hdslb.com",
        "domain:icbc.com.cn",  "domain:iqiyi.com",       "domain:jd.com",
        "domain:moscow",       "domain:mradx.net",       "domain:mycdn.me",
        "domain:qiwi.com",     "domain:qpic.cn",         "domain:qq.com",
        "domain:sberbank.com", "domain:sina.com.cn",     "domain:sinaimg.cn",
        "domain:su",           "domain:taobao.com",      "domain:tatar",
        "domain:tenpay.com",   "domain:tmall.com",       "domain:unionpay.com",
        "domain:userapi.com",  "domain:vk.com",          "domain:vk.me",
        "domain:vkuser.net",   "domain:vkuseraudio.net", "domain:vkuservideo.net",
        "domain:wechat.com",   "domain:weibo.com",       "domain:xiaohongshu.com",
        "domain:xn--p1acf",    "domain:xn--p1ai",        "domain:yandex.com",
        "domain:yandex.net",   "domain:yastatic.net",    "domain:youku.com",
        "domain:zhihu.com",
    };
    return kDomains;
}

Json groupRuleValues(const RoutingRuleList& rules) {
    Json grouped = Json::object();
    for (const RoutingRule& rule : rules) {
        const char* member = rule.matcher == RoutingMatcherType::geoIp ? "ip" : "domain";
        // operator[] inserts a null for a new key, which marks the first use and fixes the
        // member's place. Rules of type full, geoIp, keyword give a "domain" list of two values
        // followed by an "ip" list of one.
        Json& list = grouped[member];
        if (list.is_null())
            list = Json::array();
        list.push_back(utf8(rule.coreValue()));
    }
    return grouped;
}

// An empty rule list gives an empty vector, so a caller can loop over the result without a check
// of its own.
std::vector<Json> ruleValueGroups(const RoutingRuleList& rules) {
    std::vector<Json> groups;
    const Json grouped = groupRuleValues(rules);
    for (auto it = grouped.begin(); it != grouped.end(); ++it) {
        Json single = Json::object();
        single[it.key()] = it.value();
        groups.push_back(std::move(single));
    }
    return groups;
}

Json buildFieldRule(const Json& grouped, const QString& tag) {
    Json rule = Json::object();
    rule["type"] = "field";
    for (auto it = grouped.begin(); it != grouped.end(); ++it)
        rule[it.key()] = it.value();
    rule["outboundTag"] = utf8(tag);
    return rule;
}

// With both tags set the balancer would win, and with neither the outbound tag would be empty
// text; applyRouting rejects both cases before it calls this.
Json routingTargetRule(const Json& entries, const RoutingTarget& target) {
    Json rule = Json::object();
    rule["type"] = "field";
    for (auto it = entries.begin(); it != entries.end(); ++it)
        rule[it.key()] = it.value();
    if (target.balancerTag)
        rule["balancerTag"] = utf8(*target.balancerTag);
    else
        rule["outboundTag"] = utf8(target.outboundTag.value_or(QString()));
    return rule;
}

// Meant for "direct" and "blackhole". The outbound made for any other text is still tagged
// blackhole, so a rule naming that text would not find it.
Json defaultOutboundForTag(const QString& tag) {
    Json outbound = Json::object();
    Json settings = Json::object();
    if (tag == QLatin1String("direct")) {
        outbound["tag"] = "direct";
        outbound["protocol"] = "freedom";
        settings["domainStrategy"] = "UseIP";
    } else {
        outbound["tag"] = "blackhole";
        outbound["protocol"] = "blackhole";
    }
    outbound["settings"] = std::move(settings);
    return outbound;
}

void ensureOutboundTag(Json& config, const QString& tag) {
    if (!config.is_object())
        return;
    const auto it = config.find("outbounds");
    if (it == config.end() || !it->is_array())
        return;
    const std::string wanted = utf8(tag);
    // An outbound that already has the tag is kept as it is, whatever its protocol. A new one goes
    // to the end, so the first outbound, the core's default, does not change.
    for (const Json& item : *it) {
        if (item.is_object() && hasTag(item, wanted))
            return;
    }
    it->push_back(defaultOutboundForTag(tag));
}

Json balancerStrategyJson(LoadBalancingStrategy strategy) {
    Json object = Json::object();
    switch (strategy) {
    case LoadBalancingStrategy::leastLoad: {
        object["type"] = "leastLoad";
        Json settings = Json::object();
        settings["baselines"] = Json::array({"100ms", "300ms"});
        settings["expected"] = 2;
        settings["maxRTT"] = "2s";
        settings["tolerance"] = 0.4;
        object["settings"] = std::move(settings);
        break;
    }
    case LoadBalancingStrategy::roundRobin:
        object["type"] = "roundRobin";
        break;
    // leastPing shares the default branch, so a value outside the enum still yields a valid
    // strategy object.
    case LoadBalancingStrategy::leastPing:
    default:
        object["type"] = "leastPing";
        break;
    }
    return object;
}

Json inboundSniffingSettings() {
    Json sniffing = Json::object();
    sniffing["enabled"] = true;
    sniffing["destOverride"] = Json::array({"http", "tls", "quic"});
    // With routeOnly the sniffed name serves rule matching alone; the connection still goes to the
    // address the client asked for.
    sniffing["routeOnly"] = true;
    return sniffing;
}

// An inbound's existing sniffing object is replaced whole, not merged. Entries that are not
// objects, or whose protocol is not text, are passed over.
void enableInboundSniffing(Json& config) {
    if (!config.is_object())
        return;
    const auto it = config.find("inbounds");
    if (it == config.end() || !it->is_array())
        return;
    for (Json& inbound : *it) {
        if (!inbound.is_object())
            continue;
        const auto protocol = inbound.find("protocol");
        if (protocol == inbound.end() || !protocol->is_string())
            continue;
        const auto& name = protocol->get_ref<const std::string&>();
        if (name == "socks" || name == "tun")
            inbound["sniffing"] = inboundSniffingSettings();
    }
}

// The core takes the first rule that matches, so the order of the pushes is the precedence: block,
// proxy, direct, the built-in list, then the catch-all. A domain in both block and proxy is
// blocked, and a user's proxy rule for vk.com beats the built-in direct entry.
void applyRouting(Json& config, bool optimize, const RoutingRuleSet& ruleSet, const RoutingTarget& target) {
    // The two flags are equal both when neither tag is set and when both are, so one comparison
    // rejects both cases.
    if (target.balancerTag.has_value() == target.outboundTag.has_value())
        throw std::invalid_argument("Exactly one routing target is required");

    Json rules = Json::array();
    if (!ruleSet.block.isEmpty()) {
        ensureOutboundTag(config, QStringLiteral("blackhole"));
        for (const Json& group : ruleValueGroups(ruleSet.block))
            rules.push_back(buildFieldRule(group, QStringLiteral("blackhole")));
    }
    // No outbound is added for the target here; the document must already hold the one its tag
    // names.
    for (const Json& group : ruleValueGroups(ruleSet.proxy))
        rules.push_back(routingTargetRule(group, target));
    if (!ruleSet.direct.isEmpty()) {
        ensureOutboundTag(config, QStringLiteral("direct"));
        for (const Json& group : ruleValueGroups(ruleSet.direct))
            rules.push_back(buildFieldRule(group, QStringLiteral("direct")));
    }
    if (optimize) {
        ensureOutboundTag(config, QStringLiteral("direct"));
        Json domains = Json::array();
        for (const QString& domain : optimizeRoutingDomains())
            domains.push_back(utf8(domain));
        Json grouped = Json::object();
        grouped["domain"] = std::move(domains);
        rules.push_back(buildFieldRule(grouped, QStringLiteral("direct")));
    }
    // The port range covers all ports, so this rule catches whatever the earlier ones let through
    // and has to stay last. A balanced target gets it even without other rules, as nothing else
    // would lead traffic to the balancer.
    const bool balanced = target.balancerTag.has_value();
    if (balanced || optimize || hasRules(ruleSet)) {
        Json entries = Json::object();
        entries["port"] = "0-65535";
        rules.push_back(routingTargetRule(entries, target));
    }

    const QString domainStrategy = routingDomainStrategy(optimize, ruleSet);
    // Reached with optimize off, no user rules and a plain outbound target. No outbound has been
    // added by then either, so a custom configuration keeps its own routing.
    if (rules.empty() && !balanced)
        return;

    Json routing = Json::object();
    routing["domainStrategy"] = utf8(domainStrategy);
    routing["rules"] = std::move(rules);
    routing["balancers"] = balanced ? Json::array({balancerObject(target)}) : Json::array();
    config["routing"] = std::move(routing);

    // Domain rules need a host name, while tun traffic arrives with bare addresses, so the name
    // has to be read from the traffic itself. The built-in list consists of domains, hence
    // optimize alone is enough.
    if (optimize || hasDomainRules(ruleSet))
        enableInboundSniffing(config);
}

} // namespace quolva
