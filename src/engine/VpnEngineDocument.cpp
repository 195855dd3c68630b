// The document helpers of the engine: rule tests and the patch written into the
// configuration before the core starts.

#include "VpnEngine.h"

#include "OutsideJson.h"

#include <QUrl>
#include <nlohmann/json.hpp>

namespace quolva {

namespace {

using Json = nlohmann::ordered_json;

std::optional<Json> decodeObject(const QString& config) {
    Json document = parseOutsideJson(config);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    return document;
}

// The rule objects of routing.rules; empty when the document has none.
std::vector<const Json*> routingRules(const Json& document) {
    std::vector<const Json*> rules;
    const auto routing = document.find("routing");
    if (routing == document.end() || !routing->is_object())
        return rules;
    const auto list = routing->find("rules");
    if (list == routing->end() || !list->is_array())
        return rules;
    for (const Json& rule : *list) {
        if (rule.is_object())
            rules.push_back(&rule);
    }
    return rules;
}

bool isText(const Json& object, const char* member, const char* value) {
    const auto it = object.find(member);
    return it != object.end() && it->is_string() && it->get<std::string>() == value;
}

// The member as an object, replacing a missing member or one of another kind.
Json& objectMember(Json& object, const char* member) {
    Json& value = object[member];
    if (!value.is_object())
        value = Json::object();
    return value;
}

QString lower(const std::string& text) {
    return QString::fromStdString(text).toLower();
}

void mapAddress(Json& object, const QHash<QString, QString>& hostMap) {
    if (!object.is_object())
        return;
    const auto address = object.find("address");
    if (address == object.end() || !address->is_string())
        return;
    const auto mapped = hostMap.constFind(lower(address->get<std::string>()));
    if (mapped != hostMap.constEnd())
        *address = mapped->toStdString();
}

void mapPeerEndpoint(Json& peer, const QHash<QString, QString>& hostMap) {
    if (!peer.is_object())
        return;
    const auto endpoint = peer.find("endpoint");
    if (endpoint == peer.end() || !endpoint->is_string() || endpoint->get<std::string>().empty())
        return;
    const QUrl url(QStringLiteral("udp://") + QString::fromStdString(endpoint->get<std::string>()));
    if (!url.isValid() || url.host().isEmpty())
        return;
    const auto mapped = hostMap.constFind(url.host().toLower());
    if (mapped == hostMap.constEnd())
        return;
    QString patched = *mapped;
    if (url.port() >= 0)
        patched += QLatin1Char(':') + QString::number(url.port());
    *endpoint = patched.toStdString();
}

} // namespace

std::optional<QString> coreConfigProblem(const QString& config) {
    const QByteArray text = config.toUtf8();
    if (!jsonNestsWithin(std::string_view(text.constData(), std::size_t(text.size())), kMaxOutsideJsonDepth))
        return QStringLiteral("the configuration nests deeper than %1 levels").arg(kMaxOutsideJsonDepth);
    return std::nullopt;
}

bool hasDirectRule(const QString& config) {
    const auto document = decodeObject(config);
    if (!document)
        return false;
    for (const Json* rule : routingRules(*document)) {
        if (isText(*rule, "outboundTag", "direct"))
            return true;
    }
    return false;
}

bool routesPublicDnsThroughProxy(const QString& config) {
    const auto document = decodeObject(config);
    if (!document)
        return false;
    for (const Json* rule : routingRules(*document)) {
        const auto ip = rule->find("ip");
        if (ip == rule->end() || !ip->is_array())
            continue;
        bool publicDns = false;
        for (const Json& entry : *ip) {
            if (entry.is_string() &&
                (entry.get<std::string>() == "8.8.8.8" || entry.get<std::string>() == "1.1.1.1"))
                publicDns = true;
        }
        if (!publicDns)
            continue;
        const auto balancer = rule->find("balancerTag");
        if (balancer != rule->end() && !balancer->is_null())
            return true;
        const auto outbound = rule->find("outboundTag");
        if (outbound != rule->end() && outbound->is_string() && outbound->get<std::string>() != "direct")
            return true;
    }
    return false;
}

QString patchCoreConfig(const QString& config, int socksPort, int httpPort,
                        const QHash<QString, QString>& hostMap, const std::optional<QString>& iface) {
    try {
        auto decoded = decodeObject(config);
        if (!decoded)
            return config;
        Json& document = *decoded;

        // Whatever a configuration of the user's own says, no inbound is reachable from the
        // network (the SOCKS one takes no authentication).
        Json& inbounds = document["inbounds"];
        if (!inbounds.is_array())
            inbounds = Json::array();
        bool hasHttp = false;
        for (Json& inbound : inbounds) {
            if (!inbound.is_object())
                continue;
            inbound["listen"] = "127.0.0.1";
            if (isText(inbound, "protocol", "socks")) {
                inbound["port"] = socksPort;
                objectMember(inbound, "settings")["udp"] = true;
            } else if (isText(inbound, "protocol", "http")) {
                hasHttp = true;
                inbound["port"] = httpPort;
            }
        }
        if (!hasHttp) {
            inbounds.push_back(Json{{"tag", "http_proxy"},
                                    {"listen", "127.0.0.1"},
                                    {"port", httpPort},
                                    {"protocol", "http"},
                                    {"settings", Json{{"allowTransparent", false}}}});
        }

        const auto outbounds = document.find("outbounds");
        if (outbounds != document.end() && outbounds->is_array()) {
            for (Json& outbound : *outbounds) {
                if (!outbound.is_object())
                    continue;
                const auto settings = outbound.find("settings");
                if (settings != outbound.end() && settings->is_object()) {
                    for (const char* list : {"vnext", "servers"}) {
                        const auto items = settings->find(list);
                        if (items != settings->end() && items->is_array()) {
                            for (Json& item : *items)
                                mapAddress(item, hostMap);
                        }
                    }
                    mapAddress(*settings, hostMap);
                    const auto peers = settings->find("peers");
                    if (peers != settings->end() && peers->is_array()) {
                        for (Json& peer : *peers)
                            mapPeerEndpoint(peer, hostMap);
                    }
                }
                if (iface && !iface->isEmpty() && isText(outbound, "protocol", "freedom")) {
                    Json& sockopt = objectMember(objectMember(outbound, "streamSettings"), "sockopt");
                    sockopt["interface"] = iface->toStdString();
                }
            }
        }
        return QString::fromStdString(document.dump(1));
    } catch (const std::exception&) {
        return config;
    }
}

} // namespace quolva
