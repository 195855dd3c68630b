#include "ProxyNode.h"

#include "ShareLink.h"

namespace quolva {

using Json = nlohmann::ordered_json;

namespace {

// The twelve settings members of the fixed outbounds, all null but the ones given.
Json fixedOutboundSettings(const Json& domainStrategy) {
    Json settings = Json::object();
    for (const char* key : {"vnext", "servers", "response", "network", "address", "port", "domainStrategy",
                            "redirect", "userLevel", "inboundTag", "secretKey", "peers"})
        settings[key] = nullptr;
    settings["domainStrategy"] = domainStrategy;
    return settings;
}

Json fixedOutbound(const char* tag, const char* protocol, const Json& settings) {
    return Json{{"tag", tag},
                {"protocol", protocol},
                {"settings", settings},
                {"streamSettings", nullptr},
                {"proxySettings", nullptr},
                {"sendThrough", nullptr},
                {"mux", nullptr}};
}

} // namespace

std::optional<QString> ShareLinkUrl::queryParameter(const QString& name) const {
    const auto it = queryParameters.constFind(name);
    if (it == queryParameters.constEnd())
        return std::nullopt;
    return it.value();
}

QString ShareLinkUrl::queryParameter(const QString& name, const QString& fallback) const {
    return queryParameters.value(name, fallback);
}

namespace {

// The sections every node starts with, built once; each node takes a copy.
struct BaseSections {
    Json socksInbound;
    Json httpInbound;
    Json log;
    Json directOutbound;
    Json blackholeOutbound;
    Json dns;
    Json routing;
    Json streamSettings;
};

const BaseSections& baseSections() {
    static const BaseSections sections = [] {
        BaseSections s;

        s.socksInbound =
            Json{{"tag", "in_proxy"},
                 {"port", 10809},
                 {"protocol", "socks"},
                 {"listen", "127.0.0.1"},
                 {"settings",
                  {{"auth", "noauth"},
                   {"udp", true},
                   {"userLevel", 8},
                   {"address", nullptr},
                   {"port", nullptr},
                   {"network", nullptr}}},
                 {"sniffing", {{"destOverride", Json::array()}, {"enabled", false}, {"routeOnly", false}}},
                 {"streamSettings", nullptr},
                 {"allocate", nullptr}};
        s.httpInbound = Json{{"tag", "in_http"},
                             {"port", 10808},
                             {"protocol", "http"},
                             {"listen", "127.0.0.1"},
                             {"settings", {{"timeout", 360}}}};
        s.log = Json{{"access", ""}, {"error", ""}, {"loglevel", "error"}, {"dnsLog", false}};
        s.directOutbound = fixedOutbound("direct", "freedom", fixedOutboundSettings("UseIp"));
        s.blackholeOutbound = fixedOutbound("blackhole", "blackhole", fixedOutboundSettings(nullptr));
        s.dns = Json{{"servers", Json::array({"8.8.8.8", "8.8.4.4"})}};
        s.routing = Json{{"domainStrategy", "UseIp"},
                         {"domainMatcher", nullptr},
                         {"rules", Json::array()},
                         {"balancers", Json::array()}};
        s.streamSettings = streamSettingsSkeleton();
        return s;
    }();
    return sections;
}

} // namespace

NodeConfig::NodeConfig(NodeKind kind, const QString& link)
    : socksInbound(baseSections().socksInbound), httpInbound(baseSections().httpInbound),
      log(baseSections().log), directOutbound(baseSections().directOutbound),
      blackholeOutbound(baseSections().blackholeOutbound), dns(baseSections().dns),
      routing(baseSections().routing), streamSettings(baseSections().streamSettings), m_kind(kind),
      m_link(link) {}

NodeConfig::~NodeConfig() = default;

QString UrlNodeConfig::host() const {
    return url.host;
}

int UrlNodeConfig::port() const {
    return url.port.value_or(443);
}

QString UrlNodeConfig::displayName() const {
    if (!url.fragment)
        return {};
    QString fragment = *url.fragment;
    fragment.replace(QLatin1Char('+'), QLatin1String("%20"));
    return percentDecode(fragment);
}

QString VmessNodeConfig::host() const {
    const auto it = object.find("add");
    return joinListOrText(it == object.end() ? nullptr : &*it);
}

int VmessNodeConfig::port() const {
    const auto it = object.find("port");
    if (it == object.end())
        return 443;
    return parseDecimalInt(joinListOrText(&*it)).value_or(443);
}

QString VmessNodeConfig::displayName() const {
    const auto it = object.find("ps");
    return joinListOrText(it == object.end() ? nullptr : &*it);
}

} // namespace quolva
