#include "ProxyOutbound.h"

#include "ShareLink.h"

namespace quolva {

using Json = nlohmann::ordered_json;

namespace {

Json jsonText(const QString& text) {
    return text.toStdString();
}

const Json* member(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

int levelFrom(const std::optional<QString>& text) {
    if (!text)
        return 8;
    return parseDecimalInt(*text).value_or(8);
}

// A fresh streamSettings in the core's order, from the node's own map.
Json streamCopy(const NodeConfig& node, const QString& networkFallback, const QString& securityFallback) {
    const Json& stream = node.streamSettings;
    const auto valueOr = [&](const char* key, const QString& fallback) {
        const Json* value = member(stream, key);
        return value && !value->is_null() ? *value : jsonText(fallback);
    };
    Json copy = Json::object();
    copy["network"] = valueOr("network", networkFallback);
    copy["security"] = valueOr("security", securityFallback);
    copy["sockopt"] = nullptr;
    for (const char* key :
         {"tlsSettings", "realitySettings", "tcpSettings", "wsSettings", "httpSettings", "grpcSettings",
          "kcpSettings", "quicSettings", "httpupgradeSettings", "splithttpSettings", "xhttpSettings"}) {
        if (const Json* value = member(stream, key); value && !value->is_null())
            copy[key] = *value;
    }
    return copy;
}

QString textOr(const std::optional<QString>& text, const QString& fallback) {
    return text ? *text : fallback;
}

Json credentialOutbound(const SocksNodeConfig& node, const char* protocol) {
    Json server = Json{{"address", jsonText(node.host())}, {"level", 8}, {"port", node.port()}};
    if (!node.user.isEmpty() && !node.password.isEmpty())
        server["users"] = Json::array(
            {Json{{"level", 8}, {"user", jsonText(node.user)}, {"pass", jsonText(node.password)}}});
    return Json{{"protocol", protocol},
                {"settings", {{"servers", Json::array({server})}}},
                {"streamSettings", node.streamSettings},
                {"tag", "proxy"}};
}

Json hysteriaTlsSettings(const UrlNodeConfig& node) {
    const ShareLinkUrl& url = node.url;
    Json tls = Json::object();
    if (const auto pinned = url.queryParameter(QStringLiteral("pcs")); pinned && !pinned->isEmpty())
        tls["pinnedPeerCertSha256"] = jsonText(*pinned);
    else
        tls["allowInsecure"] = readInsecureFlag(node);
    tls["fingerprint"] = jsonText(url.queryParameter(QStringLiteral("fp"), QStringLiteral("chrome")));
    Json alpn = Json::array();
    for (const QString& item :
         url.queryParameter(QStringLiteral("alpn"), QString()).split(QLatin1Char(','))) {
        const QString name = item.trimmed();
        if (!name.isEmpty())
            alpn.push_back(jsonText(name));
    }
    if (alpn.empty())
        alpn.push_back("h3");
    tls["alpn"] = std::move(alpn);
    const QString sni = url.queryParameter(QStringLiteral("sni"), QString());
    tls["serverName"] = jsonText(sni.isEmpty() ? node.host() : sni);
    tls["show"] = false;
    return tls;
}

Json hysteriaFamilyOutbound(const UrlNodeConfig& node, int version, const Json& hysteriaSettings) {
    return Json{
        {"protocol", "hysteria"},
        {"settings", {{"address", jsonText(node.host())}, {"port", node.port()}, {"version", version}}},
        {"streamSettings",
         {{"hysteriaSettings", hysteriaSettings},
          {"network", "hysteria"},
          {"security", "tls"},
          {"tlsSettings", hysteriaTlsSettings(node)}}},
        {"tag", "proxy"}};
}

} // namespace

Json vlessOutbound(const VlessNodeConfig& node) {
    const ShareLinkUrl& url = node.url;
    const QString id = url.userInfo.value_or(QString());
    const Json user = Json{
        {"id", jsonText(id.isEmpty() ? QStringLiteral("unknown-id") : id)},
        {"level", levelFrom(url.queryParameter(QStringLiteral("level")))},
        {"security", jsonText(url.queryParameter(QStringLiteral("security"), QStringLiteral("auto")))},
        {"encryption", jsonText(url.queryParameter(QStringLiteral("encryption"), QStringLiteral("none")))},
        {"flow", jsonText(url.queryParameter(QStringLiteral("flow"), QString()))}};
    const Json server =
        Json{{"address", jsonText(node.host())}, {"port", node.port()}, {"users", Json::array({user})}};
    return Json{{"tag", "proxy"},
                {"protocol", "vless"},
                {"settings", {{"vnext", Json::array({server})}}},
                {"streamSettings",
                 streamCopy(node, url.queryParameter(QStringLiteral("type"), QStringLiteral("tcp")), {})},
                {"proxySettings", nullptr},
                {"sendThrough", nullptr}};
}

Json vmessOutbound(const VmessNodeConfig& node) {
    const Json& o = node.object;
    const Json user = Json{{"id", jsonText(joinListOrText(member(o, "id")))},
                           {"alterId", parseDecimalInt(joinListOrText(member(o, "aid"))).value_or(0)},
                           {"security", jsonText(joinListOrText(member(o, "scy"), QStringLiteral("auto")))},
                           {"level", member(o, "level") ? levelFrom(joinListOrText(member(o, "level"))) : 8}};
    const Json server =
        Json{{"address", jsonText(node.host())}, {"port", node.port()}, {"users", Json::array({user})}};
    return Json{
        {"tag", "proxy"},
        {"protocol", "vmess"},
        {"settings", {{"vnext", Json::array({server})}}},
        {"streamSettings", streamCopy(node, joinListOrText(member(o, "net"), QStringLiteral("tcp")), {})},
        {"proxySettings", nullptr},
        {"sendThrough", nullptr}};
}

Json trojanOutbound(const TrojanNodeConfig& node) {
    const ShareLinkUrl& url = node.url;
    const QString password = url.userInfo.value_or(QString());
    Json server =
        Json{{"address", jsonText(node.host())},
             {"port", node.port()},
             {"password", jsonText(password.isEmpty() ? QStringLiteral("unknown-password") : password)},
             {"level", levelFrom(url.queryParameter(QStringLiteral("level")))}};
    if (!node.flow.isEmpty())
        server["flow"] = jsonText(node.flow);
    return Json{{"tag", "proxy"},
                {"protocol", "trojan"},
                {"settings", {{"servers", Json::array({server})}}},
                {"streamSettings", streamCopy(node, QStringLiteral("tcp"), QStringLiteral("tls"))},
                {"proxySettings", nullptr},
                {"sendThrough", nullptr}};
}

Json shadowsocksOutbound(const ShadowsocksNodeConfig& node) {
    const Json server = Json{{"address", jsonText(node.host())},
                             {"method", jsonText(node.method)},
                             {"password", jsonText(node.password)},
                             {"port", node.port()},
                             {"level", 8}};
    return Json{{"tag", "proxy"},
                {"protocol", "shadowsocks"},
                {"settings", {{"servers", Json::array({server})}}},
                {"streamSettings", streamCopy(node, QStringLiteral("tcp"), QString())},
                {"proxySettings", nullptr},
                {"sendThrough", nullptr}};
}

Json socksOutbound(const SocksNodeConfig& node) {
    return credentialOutbound(node, "socks");
}

Json httpOutbound(const HttpNodeConfig& node) {
    return credentialOutbound(node, "http");
}

Json wireguardOutbound(const WireguardNodeConfig& node) {
    // An IPv6 address needs its brackets, or the core reads the last group as the port.
    const QString host = node.host();
    const QString endpointHost =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    Json peer = Json::object();
    peer["endpoint"] = jsonText(endpointHost + QLatin1Char(':') + QString::number(node.port()));
    peer["publicKey"] = jsonText(textOr(node.publicKey, QString()));
    if (node.presharedKey && !node.presharedKey->isEmpty())
        peer["preSharedKey"] = jsonText(*node.presharedKey);
    Json allowed = Json::array();
    for (const QString& ip : node.allowedIps)
        allowed.push_back(jsonText(ip));
    peer["allowedIPs"] = std::move(allowed);
    if (node.keepAlive > 0)
        peer["keepAlive"] = node.keepAlive;

    const auto mtu = parseDecimalInt(node.mtu);
    Json settings = Json::object();
    settings["address"] = Json::array({jsonText(node.address)});
    settings["mtu"] = mtu ? Json(*mtu) : Json();
    settings["peers"] = Json::array({peer});
    settings["reserved"] = node.reserved;
    settings["secretKey"] = jsonText(textOr(node.secretKey, QString()));
    return Json{{"protocol", "wireguard"}, {"settings", settings}, {"tag", "proxy"}};
}

Json hysteriaOutbound(const HysteriaNodeConfig& node) {
    const ShareLinkUrl& url = node.url;
    Json settings = Json{{"auth", jsonText(node.auth)},
                         {"down", jsonText(url.queryParameter(QStringLiteral("down"), QString()))},
                         {"up", jsonText(url.queryParameter(QStringLiteral("up"), QString()))}};
    if (const QString obfs = url.queryParameter(QStringLiteral("obfs"), QString()); !obfs.isEmpty())
        settings["obfs"] = jsonText(obfs);
    QString obfsParam = url.queryParameter(QStringLiteral("obfs-password"), QString());
    if (obfsParam.isEmpty())
        obfsParam = url.queryParameter(QStringLiteral("obfsParam"), QString());
    if (!obfsParam.isEmpty())
        settings["obfsParam"] = jsonText(obfsParam);
    settings["version"] = 1;
    return hysteriaFamilyOutbound(node, 1, settings);
}

Json hysteria2Outbound(const Hysteria2NodeConfig& node) {
    const ShareLinkUrl& url = node.url;
    Json settings = Json{{"auth", jsonText(node.auth)},
                         {"down", jsonText(url.queryParameter(QStringLiteral("down"), QString()))},
                         {"up", jsonText(url.queryParameter(QStringLiteral("up"), QString()))}};
    if (const QString obfs = url.queryParameter(QStringLiteral("obfs"), QString()); !obfs.isEmpty()) {
        Json obfsSettings = Json{{"type", jsonText(obfs)}};
        if (const QString password = url.queryParameter(QStringLiteral("obfs-password"), QString());
            !password.isEmpty())
            obfsSettings["password"] = jsonText(password);
        settings["obfs"] = std::move(obfsSettings);
    }
    settings["version"] = 2;
    return hysteriaFamilyOutbound(node, 2, settings);
}

Json proxyOutbound(const NodeConfig& node) {
    switch (node.kind()) {
    case NodeKind::vmess:
        return vmessOutbound(static_cast<const VmessNodeConfig&>(node));
    case NodeKind::vless:
        return vlessOutbound(static_cast<const VlessNodeConfig&>(node));
    case NodeKind::trojan:
        return trojanOutbound(static_cast<const TrojanNodeConfig&>(node));
    case NodeKind::shadowsocks:
        return shadowsocksOutbound(static_cast<const ShadowsocksNodeConfig&>(node));
    case NodeKind::socks:
        return socksOutbound(static_cast<const SocksNodeConfig&>(node));
    case NodeKind::http:
        return httpOutbound(static_cast<const HttpNodeConfig&>(node));
    case NodeKind::wireguard:
        return wireguardOutbound(static_cast<const WireguardNodeConfig&>(node));
    case NodeKind::hysteria2:
        return hysteria2Outbound(static_cast<const Hysteria2NodeConfig&>(node));
    case NodeKind::hysteria:
        return hysteriaOutbound(static_cast<const HysteriaNodeConfig&>(node));
    }
    return Json::object();
}

} // namespace quolva
