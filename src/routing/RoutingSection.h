#pragma once

// The `routing` section of a connection's core document: the user's rules, the
// built-in "Optimize Routing" direct list, the catch-all toward the connection's
// target, the domain strategy and a load-balanced connection's balancer.

#include "RoutingRules.h"
#include "ServerList.h" // LoadBalancingStrategy

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace quolva {

// Every node outbound of a load-balanced document is tagged with this prefix and
// a four-digit position; the balancer selects them by it.
inline constexpr char kNodeOutboundTagPrefix[] = "quolva-node-";
inline constexpr char kBalancerTag[] = "quolva-load-balanced";

// Where the proxy and catch-all rules send traffic: exactly one of balancerTag
// and outboundTag.
struct RoutingTarget {
    LoadBalancingStrategy strategy = LoadBalancingStrategy::leastPing;
    std::optional<QString> balancerTag;
    std::optional<QString> fallbackTag; // the balancer's fallback
    std::optional<QString> outboundTag;
};

// Writes the routing section into the document, appends the direct or blackhole
// outbound a rule needs, and turns on sniffing of the socks and tun inbounds
// when domain rules need it. Throws std::invalid_argument("Exactly one routing
// target is required") before changing anything when the target is not one tag.
// With no rule and no balancer the document is left as it is.
void applyRouting(nlohmann::ordered_json& config, bool optimize, const RoutingRuleSet& ruleSet,
                  const RoutingTarget& target);

// The built-in direct list of "Optimize Routing": 52 "domain:" matchers.
const QStringList& optimizeRoutingDomains();

// {"domain": [...], "ip": [...]}: geoIp rules under `ip`, all others under
// `domain`, each member placed where the list first uses it.
nlohmann::ordered_json groupRuleValues(const RoutingRuleList& rules);
// The grouped values one member per object ({"domain": [...]}, {"ip": [...]}), in
// the order of groupRuleValues. Each becomes a rule of its own: the core matches a
// rule only when every member matches, so domains and addresses in one rule would
// match almost nothing.
std::vector<nlohmann::ordered_json> ruleValueGroups(const RoutingRuleList& rules);
// {"type": "field", grouped members..., "outboundTag": tag}
nlohmann::ordered_json buildFieldRule(const nlohmann::ordered_json& grouped, const QString& tag);
// {"type": "field", entries..., then "balancerTag" or "outboundTag" of the target}
nlohmann::ordered_json routingTargetRule(const nlohmann::ordered_json& entries, const RoutingTarget& target);

// Appends defaultOutboundForTag(tag) when the `outbounds` list has no object with
// that tag; a document without an `outbounds` list is left alone.
void ensureOutboundTag(nlohmann::ordered_json& config, const QString& tag);
// The direct (freedom, "UseIP") outbound for "direct", the blackhole outbound for any other tag.
nlohmann::ordered_json defaultOutboundForTag(const QString& tag);

nlohmann::ordered_json balancerStrategyJson(LoadBalancingStrategy strategy);
// {"enabled": true, "destOverride": ["http", "tls", "quic"], "routeOnly": true}
nlohmann::ordered_json inboundSniffingSettings();
// Sets the sniffing object on every socks and tun inbound.
void enableInboundSniffing(nlohmann::ordered_json& config);

} // namespace quolva
