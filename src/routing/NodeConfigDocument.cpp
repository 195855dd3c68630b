/*
 * Turns one node's link into a core document. buildNodeDocument is the fork: text that decodes as
 * JSON is kept as a custom configuration with its log and dns members replaced, while anything
 * else is parsed into a NodeConfig, given its local settings and laid out by assembleConfigRoot
 * with nulls dropped. buildNodeConfig only writes the resulting value as text.
 */
#include "NodeConfigDocument.h"
#include "ConfigMessages.h"
#include "CoreLogSection.h"
#include "OutsideJson.h"
#include "ProxyNode.h"
#include "ProxyOutbound.h"
#include "ShareLink.h"

namespace quolva {

using Json = nlohmann::ordered_json;

namespace {

// isJsonText accepts any JSON value, so a link such as 123 or [] also arrives here; it fails with
// ConfigFormatError and is not tried as a share link.
Json parseCustomConfig(const QString& link) {
    Json doc = parseOutsideJson(link);
    if (!doc.is_object())
        throw ConfigFormatError(configmsg::invalidXrayJson());
    return doc;
}

Json policySection() {
    Json level = Json::object();
    level["connIdle"] = 300;
    level["downlinkOnly"] = 1;
    level["handshake"] = 4;
    level["uplinkOnly"] = 1;
    Json levels = Json::object();
    levels["8"] = std::move(level);
    Json system = Json::object();
    system["statsInboundUplink"] = true;
    system["statsInboundDownlink"] = true;
    system["statsOutboundUplink"] = true;
    system["statsOutboundDownlink"] = true;
    Json policy = Json::object();
    policy["levels"] = std::move(levels);
    policy["system"] = std::move(system);
    return policy;
}

} // namespace

Json assembleConfigRoot(const NodeConfig& node) {
    Json root = Json::object();
    root.get_ref<Json::object_t&>().reserve(7); // see dropNullValues
    root["stats"] = Json::object();
    root["policy"] = policySection();
    root["log"] = node.log.value();
    root["inbounds"] = Json::array({node.socksInbound.value(), node.httpInbound.value()});
    // The proxy must stay first: the core sends traffic that no rule matches to the first
    // outbound, and a share link's routing section holds no rules.
    root["outbounds"] =
        Json::array({proxyOutbound(node), node.directOutbound.value(), node.blackholeOutbound.value()});
    root["dns"] = node.dns.value();
    root["routing"] = node.routing.value();
    return root;
}

QString encodeNodeConfig(const NodeConfig& node) {
    return jsonText(dropNullValues(assembleConfigRoot(node)), 2);
}

QString buildNodeConfig(const QString& link, const Json& dnsSection) {
    return jsonText(buildNodeDocument(link, dnsSection), 2);
}

Json buildNodeDocument(const QString& link, const Json& dnsSection) {
    if (isJsonText(link)) {
        Json doc = parseCustomConfig(link);
        // The core logs as the app's own documents do, never to files a configuration names.
        doc["log"] = coreLogSection();
        doc["dns"] = dnsSection;
        return doc;
    }

    std::unique_ptr<NodeConfig> node = parseShareLink(link);
    node->socksInbound["port"] = 10809;
    node->socksInbound["listen"] = "127.0.0.1";

    node->log = coreLogSection();
    node->dns = dnsSection;
    Json routing = Json::object();
    routing["domainStrategy"] = "UseIp";
    node->routing = std::move(routing);
    return dropNullValues(assembleConfigRoot(*node));
}

// The link is taken by value so that the coroutine owns it. Nothing is awaited, so the build runs
// on the calling thread.
QCoro::Task<QString> buildNodeConfigAsync(QString link) {
    co_return buildNodeConfig(link, dnsSectionForPreset());
}

} // namespace quolva
