#include "ShareLink.h"

#include "OutsideJson.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QUrl>
#include <StrictBase64.h>
#include <array>
#include <initializer_list>
#include <limits>

namespace quolva {

using Json = nlohmann::ordered_json;

namespace {

const QString kInvalid = QStringLiteral("url is invalid");

[[noreturn]] void fail(const QString& message) {
    throw InvalidShareLink(message);
}

Json jsonText(const QString& text) {
    return text.toStdString();
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

QString formDecode(QString text) {
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return percentDecode(text);
}

bool isSchemeChar(QChar c, bool first) {
    const char16_t u = c.unicode();
    const bool alpha = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    if (first)
        return alpha;
    return alpha || (u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.';
}

// reg-name of the generic syntax (unreserved, escapes, sub-delimiters), plus
// non-ASCII letters of international names.
bool isHostChar(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 0x80)
        return !c.isSpace() && c.category() != QChar::Other_Control;
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
        return true;
    return QByteArrayView("-._~%!$&'()*+,;=").contains(char(u));
}

bool isIpLiteralChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F') || u == ':' || u == '.';
}

QStringList splitNonEmpty(const QString& text) {
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char(','));
}

Json toJsonArray(const QStringList& items) {
    Json array = Json::array();
    for (const QString& item : items)
        array.push_back(jsonText(item));
    return array;
}

const Json* member(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

bool isOneOf(const std::string& key, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (key == name)
            return true;
    }
    return false;
}

// Removes the named members in one pass, keeping the others in their order (one
// erase at a time would shift the rest of the object for each name).
void eraseMembers(Json& object, std::initializer_list<const char*> names) {
    auto& members = object.get_ref<Json::object_t&>();
    Json::object_t kept;
    kept.reserve(members.size());
    for (auto& [key, value] : members) {
        if (!isOneOf(key, names))
            kept.emplace_back(key, std::move(value));
    }
    members.swap(kept);
}

// The query parameters (vless, trojan, ss) that carry the transport and security.
void applyQueryTransportAndSecurity(UrlNodeConfig& node, const QString& defaultSecurity) {
    const ShareLinkUrl& url = node.url;
    TransportOptions transport;
    transport.network = url.queryParameter(QStringLiteral("type"), QStringLiteral("tcp"));
    transport.headerType = url.queryParameter(QStringLiteral("headerType"));
    transport.host = url.queryParameter(QStringLiteral("host"));
    transport.path = url.queryParameter(QStringLiteral("path"));
    transport.seed = url.queryParameter(QStringLiteral("seed"));
    transport.quicSecurity = url.queryParameter(QStringLiteral("quicSecurity"));
    transport.key = url.queryParameter(QStringLiteral("key"));
    transport.mode = url.queryParameter(QStringLiteral("mode"));
    transport.serviceName = url.queryParameter(QStringLiteral("serviceName"));
    const QString defaultServerName = applyTransportSettings(node, transport);

    StreamSecurityOptions security;
    security.security = url.queryParameter(QStringLiteral("security"), defaultSecurity);
    security.serverName = url.queryParameter(QStringLiteral("sni"), defaultServerName);
    security.fingerprint = url.queryParameter(QStringLiteral("fp"));
    security.alpn = url.queryParameter(QStringLiteral("alpn"));
    security.publicKey = url.queryParameter(QStringLiteral("pbk"), QString());
    security.shortId = url.queryParameter(QStringLiteral("sid"), QString());
    security.spiderX = url.queryParameter(QStringLiteral("spx"), QString());
    security.pinnedCertSha256 = url.queryParameter(QStringLiteral("pcs"));
    security.allowInsecure = readInsecureFlag(node);
    applyStreamSecurity(node, security);
}

// The node keeps link as given; its URL parts come from urlText when that is set.
template <typename Node>
std::unique_ptr<Node> parseUrlNode(const QString& link, const char* prefix, const QString& urlText = {}) {
    auto node = std::make_unique<Node>(link);
    if (!link.startsWith(QLatin1String(prefix)))
        fail(kInvalid);
    auto url = parseShareLinkUrl(urlText.isNull() ? link : urlText);
    if (!url)
        fail(kInvalid);
    node->url = std::move(*url);
    return node;
}

bool hasText(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

std::unique_ptr<NodeConfig> parseVless(const QString& link, ShareLinkDetail detail) {
    auto node = parseUrlNode<VlessNodeConfig>(link, "vless://");
    if (node->url.host.isEmpty() || !hasText(node->url.userInfo))
        fail(QStringLiteral("url is invalid: vless missing host or id"));
    if (detail == ShareLinkDetail::full)
        applyQueryTransportAndSecurity(*node, QString());
    return node;
}

std::unique_ptr<NodeConfig> parseTrojan(const QString& link, ShareLinkDetail detail) {
    auto node = parseUrlNode<TrojanNodeConfig>(link, "trojan://");
    if (node->url.host.isEmpty() || !hasText(node->url.userInfo))
        fail(QStringLiteral("url is invalid: trojan missing host or password"));
    if (detail == ShareLinkDetail::full)
        applyQueryTransportAndSecurity(*node, QStringLiteral("tls"));
    node->flow = node->url.queryParameter(QStringLiteral("flow"), QString());
    return node;
}

// Splits "method:password" at the first ":"; false when there is none.
bool splitMethodAndPassword(const QString& text, QString& method, QString& password) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    method = text.left(colon);
    password = text.mid(colon + 1);
    return true;
}

std::optional<QString> tryBase64(const QString& text) {
    try {
        return base64UrlDecodeText(text);
    } catch (const InvalidShareLink&) {
        return std::nullopt;
    }
}

// Older subscriptions still send ss://BASE64(method:password@host:port)#name, the
// whole authority in base64. The link in the usual form, or none when the authority
// has user info or does not decode to that shape.
std::optional<QString> expandWholeBase64Authority(const QString& link) {
    const QString rest = link.mid(5);
    qsizetype end = rest.size();
    for (const QChar c : {u'#', u'?', u'/'}) {
        const qsizetype at = rest.indexOf(c);
        if (at >= 0)
            end = std::min(end, at);
    }
    const QString authority = rest.left(end);
    if (authority.isEmpty() || authority.contains(u'@'))
        return std::nullopt;
    const auto decoded = tryBase64(percentDecode(authority));
    if (!decoded)
        return std::nullopt;
    const qsizetype at = decoded->lastIndexOf(u'@');
    QString method;
    QString password;
    if (at < 0 || !splitMethodAndPassword(decoded->left(at), method, password))
        return std::nullopt;
    const QString expanded = QStringLiteral("ss://") + QString::fromLatin1(QUrl::toPercentEncoding(method)) +
                             u':' + QString::fromLatin1(QUrl::toPercentEncoding(password)) + u'@' +
                             decoded->mid(at + 1) + rest.mid(end);
    const auto url = parseShareLinkUrl(expanded);
    if (!url || url->host.isEmpty() || !url->port)
        return std::nullopt;
    return expanded;
}

std::unique_ptr<NodeConfig> parseShadowsocks(const QString& link, ShareLinkDetail detail) {
    auto node = parseUrlNode<ShadowsocksNodeConfig>(link, "ss://",
                                                    expandWholeBase64Authority(link).value_or(QString()));
    if (node->url.userInfo) {
        const QString decoded = percentDecode(*node->url.userInfo);
        QString method;
        QString password;
        if (splitMethodAndPassword(decoded, method, password)) {
            if (!isShadowsocksMethod(method)) {
                // Base64 text holds no ":", so this split wins only in theory; kept for
                // links whose encoder left one in.
                if (const auto inner = tryBase64(decoded))
                    splitMethodAndPassword(*inner, method, password);
            }
            node->method = method;
            node->password = password;
        } else if (const auto inner = tryBase64(decoded)) {
            if (splitMethodAndPassword(*inner, method, password)) {
                node->method = method;
                node->password = password;
            }
        }
    }
    if (detail == ShareLinkDetail::full && !node->url.queryParameters.isEmpty())
        applyQueryTransportAndSecurity(*node, QString());
    const bool passwordOptional =
        node->method == QLatin1String("none") || node->method == QLatin1String("plain");
    if (node->url.host.isEmpty() || !isShadowsocksMethod(node->method) ||
        (node->password.isEmpty() && !passwordOptional))
        fail(QStringLiteral("url is invalid: shadowsocks missing host/method/password"));
    return node;
}

template <typename Node>
std::unique_ptr<NodeConfig> parseCredentialNode(const QString& link, const char* prefix,
                                                const QString& credentialsMessage) {
    auto node = parseUrlNode<Node>(link, prefix);
    if (node->url.host.isEmpty())
        fail(QStringLiteral("url is invalid: missing host"));
    if (node->url.userInfo) {
        QString text = percentDecode(*node->url.userInfo);
        if (!text.contains(QLatin1Char(':'))) {
            const auto inner = tryBase64(text);
            if (!inner)
                fail(credentialsMessage);
            text = *inner;
        }
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        if (colon < 1)
            fail(credentialsMessage);
        node->user = text.left(colon);
        node->password = text.mid(colon + 1);
    }
    return node;
}

std::unique_ptr<NodeConfig> parseWireguard(const QString& link) {
    auto node = parseUrlNode<WireguardNodeConfig>(link, "wireguard://");
    const ShareLinkUrl& url = node->url;
    if (url.userInfo)
        node->secretKey = percentDecode(*url.userInfo);
    node->address =
        percentDecode(url.queryParameter(QStringLiteral("address"), QStringLiteral("172.16.0.2/32")));
    if (const auto key = url.queryParameter(QStringLiteral("publickey")); hasText(key))
        node->publicKey = percentDecode(*key);
    if (const auto key = url.queryParameter(QStringLiteral("presharedkey")); hasText(key))
        node->presharedKey = percentDecode(*key);
    if (const auto reserved = url.queryParameter(QStringLiteral("reserved"));
        reserved && reserved->contains(QLatin1Char(','))) {
        node->reserved.clear();
        for (const QString& item : reserved->split(QLatin1Char(',')))
            node->reserved.push_back(parseDecimalInt(item.trimmed()).value_or(0));
    }
    node->mtu = url.queryParameter(QStringLiteral("mtu"), QStringLiteral("1420"));
    if (const auto ips = url.queryParameter(QStringLiteral("allowedips")))
        node->allowedIps = percentDecode(*ips).split(QLatin1Char(','));
    node->keepAlive =
        parseDecimalInt(url.queryParameter(QStringLiteral("keepalive"), QStringLiteral("0"))).value_or(0);
    const bool keysPresent = node->secretKey && !node->secretKey->trimmed().isEmpty() && node->publicKey &&
                             !node->publicKey->trimmed().isEmpty();
    if (url.host.isEmpty() || !keysPresent)
        fail(QStringLiteral("url is invalid: wireguard missing host/private/public key"));
    return node;
}

template <typename Node>
std::unique_ptr<NodeConfig> parseHysteriaNode(const QString& link, const char* prefix,
                                              const QString& missingHostMessage) {
    auto node = parseUrlNode<Node>(link, prefix);
    if (node->url.host.isEmpty())
        fail(missingHostMessage);
    if (node->url.userInfo)
        node->auth = node->url.userInfo->section(QLatin1Char(':'), 0, 0);
    return node;
}

std::unique_ptr<NodeConfig> parseVmess(const QString& link, ShareLinkDetail detail) {
    auto node = std::make_unique<VmessNodeConfig>(link);
    if (!link.startsWith(QLatin1String("vmess://")))
        fail(kInvalid);
    QString payload = link.mid(8).trimmed();
    payload.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (payload.size() % 4 != 0)
        payload.append(QLatin1Char('='));
    const std::string text = base64UrlDecodeText(payload).toStdString();
    // A node's object never nests deeply; the limit keeps the recursive writers safe.
    Json object = parseOutsideJson(std::string_view(text), 32);
    if (!object.is_object())
        fail(kInvalid);
    node->object = std::move(object);
    const Json& o = node->object;
    if (joinListOrText(member(o, "add")).isEmpty() || joinListOrText(member(o, "id")).isEmpty())
        fail(QStringLiteral("url is invalid: vmess missing address or id"));
    if (detail == ShareLinkDetail::identity)
        return node;

    TransportOptions transport;
    transport.network = joinListOrText(member(o, "net"), QStringLiteral("tcp"));
    transport.headerType = joinListOrText(member(o, "type"));
    transport.host = joinListOrText(member(o, "host"));
    transport.path = joinListOrText(member(o, "path"));
    transport.serviceName = transport.path;
    const QString defaultServerName = applyTransportSettings(*node, transport);

    StreamSecurityOptions security;
    security.security = joinListOrText(member(o, "tls"));
    if (security.security != QLatin1String("tls") && security.security != QLatin1String("reality"))
        security.security.clear();
    security.serverName = joinListOrText(member(o, "sni"), defaultServerName);
    security.fingerprint = joinListOrText(member(o, "fp"), QStringLiteral("chrome"));
    security.alpn = joinListOrText(member(o, "alpn"));
    security.publicKey = joinListOrText(member(o, "pbk"));
    security.shortId = joinListOrText(member(o, "sid"));
    security.spiderX = joinListOrText(member(o, "spx"));
    security.pinnedCertSha256 = joinListOrText(member(o, "pcs"));
    security.allowInsecure = false;
    applyStreamSecurity(*node, security);
    return node;
}

} // namespace

InvalidShareLink::InvalidShareLink(const QString& message) : std::invalid_argument(message.toStdString()) {}

QString percentDecode(const QString& text) {
    if (!text.contains(QLatin1Char('%')))
        return text;
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '%' && i + 2 < utf8.size() && isHexDigit(utf8[i + 1]) && isHexDigit(utf8[i + 2])) {
            out.append(char(hexValue(utf8[i + 1]) * 16 + hexValue(utf8[i + 2])));
            i += 2;
        } else {
            out.append(c);
        }
    }
    return QString::fromUtf8(out);
}

std::optional<int> parseDecimalInt(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= t.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < t.size(); ++i) {
        const char16_t u = t[i].unicode();
        if (u < '0' || u > '9')
            return std::nullopt;
        value = value * 10 + (u - '0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

std::optional<ShareLinkUrl> parseShareLinkUrl(const QString& link) {
    ShareLinkUrl url;
    const qsizetype colon = link.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    for (qsizetype i = 0; i < colon; ++i) {
        if (!isSchemeChar(link[i], i == 0))
            return std::nullopt;
    }
    url.scheme = link.left(colon).toLower();
    QStringView rest = QStringView(link).mid(colon + 1);

    if (const qsizetype hash = rest.indexOf(QLatin1Char('#')); hash >= 0) {
        url.fragment = rest.mid(hash + 1).toString();
        rest = rest.left(hash);
    }
    if (const qsizetype question = rest.indexOf(QLatin1Char('?')); question >= 0) {
        url.query = rest.mid(question + 1).toString();
        rest = rest.left(question);
    }
    if (rest.startsWith(QLatin1String("//"))) {
        QStringView authority = rest.mid(2);
        if (const qsizetype slash = authority.indexOf(QLatin1Char('/')); slash >= 0)
            authority = authority.left(slash);
        // The last "@" ends the user info: passwords with a bare "@" are common enough.
        if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
            url.userInfo = authority.left(at).toString();
            authority = authority.mid(at + 1);
        }
        QStringView host;
        QStringView portText;
        bool hasPort = false;
        if (authority.startsWith(QLatin1Char('['))) {
            const qsizetype close = authority.indexOf(QLatin1Char(']'));
            if (close < 0)
                return std::nullopt;
            host = authority.mid(1, close - 1);
            if (host.isEmpty() || !host.contains(QLatin1Char(':')))
                return std::nullopt;
            for (QChar c : host) {
                if (!isIpLiteralChar(c))
                    return std::nullopt;
            }
            const QStringView after = authority.mid(close + 1);
            if (!after.isEmpty()) {
                if (after[0] != QLatin1Char(':'))
                    return std::nullopt;
                hasPort = true;
                portText = after.mid(1);
            }
        } else {
            const qsizetype portColon = authority.indexOf(QLatin1Char(':'));
            host = portColon >= 0 ? authority.left(portColon) : authority;
            if (portColon >= 0) {
                hasPort = true;
                portText = authority.mid(portColon + 1);
            }
            for (QChar c : host) {
                if (!isHostChar(c))
                    return std::nullopt;
            }
        }
        if (hasPort && !portText.isEmpty()) {
            int port = 0;
            for (QChar c : portText) {
                if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                    return std::nullopt;
                port = port * 10 + (c.unicode() - '0');
                if (port > 65535)
                    return std::nullopt;
            }
            url.port = port;
        }
        url.host = host.toString().toLower();
    }

    if (url.query) {
        for (QStringView field : QStringView(*url.query).split(QLatin1Char('&'))) {
            if (field.isEmpty())
                continue;
            const qsizetype eq = field.indexOf(QLatin1Char('='));
            if (eq == 0)
                continue;
            if (eq < 0)
                url.queryParameters.insert(formDecode(field.toString()), QString());
            else
                url.queryParameters.insert(formDecode(field.left(eq).toString()),
                                           formDecode(field.mid(eq + 1).toString()));
        }
    }
    return url;
}

Json streamSettingsSkeleton() {
    Json settings = Json::object();
    settings["network"] = "tcp";
    for (const char* key :
         {"security", "tcpSettings", "kcpSettings", "wsSettings", "httpSettings", "tlsSettings",
          "quicSettings", "realitySettings", "grpcSettings", "httpupgradeSettings", "splithttpSettings",
          "xhttpSettings", "dsSettings", "sockopt"})
        settings[key] = nullptr;
    return settings;
}

QString applyTransportSettings(NodeConfig& node, const TransportOptions& options) {
    try {
        Json& stream = node.streamSettings;
        eraseMembers(stream, {"tcpSettings", "wsSettings", "httpSettings", "grpcSettings", "kcpSettings",
                              "quicSettings", "httpupgradeSettings", "splithttpSettings", "xhttpSettings"});
        stream["network"] = jsonText(options.network);

        const QString host = options.host.value_or(QString()).trimmed();
        const QString path = options.path.value_or(QString()).trimmed();
        const QString pathOrRoot = path.isEmpty() ? QStringLiteral("/") : path;
        const Json hostHeaders = host.isEmpty() ? Json::object() : Json{{"Host", jsonText(host)}};
        const QString& network = options.network;

        if (network == QLatin1String("tcp")) {
            const bool httpHeader = options.headerType == QStringLiteral("http");
            Json header = Json{{"type", httpHeader ? "http" : "none"}};
            if (!httpHeader) {
                stream["tcpSettings"] = Json{{"header", header}};
                return host;
            }
            const QStringList hosts = splitNonEmpty(host);
            header["request"] = Json{
                {"path", path.isEmpty() ? Json::array({"/"}) : toJsonArray(path.split(QLatin1Char(',')))},
                {"headers", {{"Host", toJsonArray(hosts)}, {"User-Agent", Json::array({"Mozilla/5.0"})}}},
                {"version", "1.1"},
                {"method", "GET"}};
            stream["tcpSettings"] = Json{{"header", header}};
            return hosts.isEmpty() ? QString() : hosts.first();
        }
        if (network == QLatin1String("kcp")) {
            stream["kcpSettings"] =
                Json{{"mtu", 1350},
                     {"tti", 50},
                     {"uplinkCapacity", 12},
                     {"downlinkCapacity", 100},
                     {"congestion", false},
                     {"header", {{"type", jsonText(options.headerType.value_or("none"))}}},
                     {"seed", hasText(options.seed) ? jsonText(*options.seed) : Json()}};
            return {};
        }
        if (network == QLatin1String("ws")) {
            stream["wsSettings"] = Json{{"path", jsonText(pathOrRoot)}, {"headers", hostHeaders}};
            return host;
        }
        if (network == QLatin1String("http") || network == QLatin1String("h2")) {
            const QStringList hosts = splitNonEmpty(host);
            stream["network"] = "http";
            stream["httpSettings"] = Json{{"host", toJsonArray(hosts)}, {"path", jsonText(pathOrRoot)}};
            return hosts.isEmpty() ? QString() : hosts.first();
        }
        if (network == QLatin1String("quic")) {
            stream["quicSettings"] =
                Json{{"security", jsonText(options.quicSecurity.value_or("none"))},
                     {"key", jsonText(options.key.value_or(QString()))},
                     {"header", {{"type", jsonText(options.headerType.value_or("none"))}}}};
            return {};
        }
        if (network == QLatin1String("grpc")) {
            stream["grpcSettings"] = Json{{"serviceName", jsonText(options.serviceName.value_or(QString()))},
                                          {"multiMode", options.mode == QStringLiteral("multi")}};
            return host;
        }
        if (network == QLatin1String("httpupgrade") || network == QLatin1String("splithttp")) {
            const char* key =
                network == QLatin1String("httpupgrade") ? "httpupgradeSettings" : "splithttpSettings";
            stream[key] =
                Json{{"path", jsonText(pathOrRoot)}, {"host", jsonText(host)}, {"headers", hostHeaders}};
            return host;
        }
        if (network == QLatin1String("xhttp")) {
            stream["xhttpSettings"] = Json{{"path", jsonText(pathOrRoot)},
                                           {"host", jsonText(host)},
                                           {"mode", jsonText(options.mode.value_or("auto"))}};
            return host;
        }
        return {};
    } catch (const std::exception&) {
        // Only the default server name is lost; the link itself may still be usable.
        return {};
    }
}

void applyStreamSecurity(NodeConfig& node, const StreamSecurityOptions& options) {
    Json& stream = node.streamSettings;
    eraseMembers(stream, {"tlsSettings", "realitySettings"});
    if (options.security.isEmpty()) {
        stream["security"] = "none";
        return;
    }
    stream["security"] = jsonText(options.security);
    const QString fingerprint = options.fingerprint.value_or(QStringLiteral("chrome"));
    if (options.security == QLatin1String("tls")) {
        Json tls = Json::object();
        tls["serverName"] = options.serverName.isEmpty() ? Json() : jsonText(options.serverName);
        if (hasText(options.pinnedCertSha256))
            tls["pinnedPeerCertSha256"] = jsonText(*options.pinnedCertSha256);
        else
            tls["allowInsecure"] = options.allowInsecure;
        tls["fingerprint"] = jsonText(fingerprint);
        tls["alpn"] = hasText(options.alpn) ? toJsonArray(options.alpn->split(QLatin1Char(','))) : Json();
        tls["show"] = false;
        stream["tlsSettings"] = std::move(tls);
    } else if (options.security == QLatin1String("reality")) {
        stream["realitySettings"] =
            Json{{"serverName", jsonText(options.serverName)}, {"fingerprint", jsonText(fingerprint)},
                 {"publicKey", jsonText(options.publicKey)},   {"shortId", jsonText(options.shortId)},
                 {"spiderX", jsonText(options.spiderX)},       {"show", false}};
    }
}

bool readInsecureFlag(const NodeConfig& node) {
    const auto* urlNode = dynamic_cast<const UrlNodeConfig*>(&node);
    if (!urlNode)
        return false;
    const auto flag = urlNode->url.queryParameter(QStringLiteral("insecure"));
    return flag &&
           (*flag == QLatin1String("1") || flag->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
}

QString base64UrlDecodeText(const QString& text) {
    QByteArray input = text.toLatin1();
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            fail(kInvalid);
    }
    input.replace('-', '+').replace('_', '/');
    while (input.size() % 4 != 0)
        input.append('=');
    const auto decoded = decodeStrictBase64(input);
    if (!decoded)
        fail(kInvalid);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = utf8.decode(*decoded);
    if (utf8.hasError())
        fail(kInvalid);
    return result;
}

QString jsonTextForm(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string&>());
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    default:
        return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
}

QString joinListOrText(const Json* value, const QString& fallback) {
    if (!value || value->is_null())
        return fallback;
    QString text;
    if (value->is_array()) {
        QStringList items;
        items.reserve(qsizetype(value->size()));
        for (const Json& item : *value)
            items.append(jsonTextForm(item));
        text = items.join(QLatin1Char(','));
    } else {
        text = jsonTextForm(*value);
    }
    return text.isEmpty() ? fallback : text;
}

bool isShadowsocksMethod(const QString& method) {
    static const std::array<QLatin1String, 18> methods{
        QLatin1String("aes-128-gcm"),
        QLatin1String("aes-256-gcm"),
        QLatin1String("chacha20-ietf-poly1305"),
        QLatin1String("xchacha20-ietf-poly1305"),
        QLatin1String("none"),
        QLatin1String("plain"),
        QLatin1String("2022-blake3-aes-128-gcm"),
        QLatin1String("2022-blake3-aes-256-gcm"),
        QLatin1String("2022-blake3-chacha20-poly1305"),
        QLatin1String("aes-128-cfb"),
        QLatin1String("aes-192-cfb"),
        QLatin1String("aes-256-cfb"),
        QLatin1String("aes-128-ctr"),
        QLatin1String("aes-192-ctr"),
        QLatin1String("aes-256-ctr"),
        QLatin1String("rc4-md5"),
        QLatin1String("chacha20-ietf"),
        QLatin1String("chacha20"),
    };
    for (const QLatin1String& m : methods) {
        if (method == m)
            return true;
    }
    return false;
}

std::unique_ptr<NodeConfig> parseShareLink(const QString& link, ShareLinkDetail detail) {
    const qsizetype separator = link.indexOf(QLatin1String("://"));
    const QString scheme = (separator >= 0 ? link.left(separator) : link).toLower();
    if (scheme == QLatin1String("vmess"))
        return parseVmess(link, detail);
    if (scheme == QLatin1String("vless"))
        return parseVless(link, detail);
    if (scheme == QLatin1String("trojan"))
        return parseTrojan(link, detail);
    if (scheme == QLatin1String("ss"))
        return parseShadowsocks(link, detail);
    if (scheme == QLatin1String("socks"))
        return parseCredentialNode<SocksNodeConfig>(link, "socks://",
                                                    QStringLiteral("url is invalid: socks credentials"));
    if (scheme == QLatin1String("http"))
        return parseCredentialNode<HttpNodeConfig>(link, "http://",
                                                   QStringLiteral("url is invalid: http credentials"));
    if (scheme == QLatin1String("wireguard"))
        return parseWireguard(link);
    if (scheme == QLatin1String("hysteria2"))
        return parseHysteriaNode<Hysteria2NodeConfig>(
            link, "hysteria2://", QStringLiteral("url is invalid: hysteria2 missing host"));
    if (scheme == QLatin1String("hysteria"))
        return parseHysteriaNode<HysteriaNodeConfig>(link, "hysteria://",
                                                     QStringLiteral("url is invalid: hysteria missing host"));
    fail(QStringLiteral("url is invalid - ") + scheme);
}

} // namespace quolva
