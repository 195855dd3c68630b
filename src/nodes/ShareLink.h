#pragma once

// Share links (vmess, vless, trojan, ss, socks, http, wireguard, hysteria2,
// hysteria) into nodes. Pure work on text.

#include "ProxyNode.h"

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quolva {

// Every parse failure. what() is one of the fixed "url is invalid..." texts.
class InvalidShareLink : public std::invalid_argument {
public:
    explicit InvalidShareLink(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// How much of a node to build. `identity` accepts and refuses exactly the links
// `full` does and gives the same host, port and name, but leaves streamSettings at
// the skeleton: a subscription's list needs no transport until a node is used.
enum class ShareLinkDetail { full, identity };

// The node of the kind the link's scheme names. Throws InvalidShareLink.
std::unique_ptr<NodeConfig> parseShareLink(const QString& link,
                                           ShareLinkDetail detail = ShareLinkDetail::full);

// The generic URL split of a link; none when it does not parse.
std::optional<ShareLinkUrl> parseShareLinkUrl(const QString& link);

// `network` "tcp" followed by every other stream member, all null, in the core's order.
nlohmann::ordered_json streamSettingsSkeleton();

struct TransportOptions {
    QString network = QStringLiteral("tcp");
    std::optional<QString> headerType;
    std::optional<QString> host;
    std::optional<QString> path;
    std::optional<QString> key;
    std::optional<QString> mode;
    std::optional<QString> quicSecurity;
    std::optional<QString> seed;
    std::optional<QString> serviceName;
};

// Writes the transport part of the node's streamSettings; returns the host to
// use as the default server name.
QString applyTransportSettings(NodeConfig& node, const TransportOptions& options);

struct StreamSecurityOptions {
    QString security;
    QString serverName;
    std::optional<QString> fingerprint; // "chrome" when absent
    std::optional<QString> alpn;        // comma-separated
    std::optional<QString> pinnedCertSha256;
    QString publicKey;
    QString shortId;
    QString spiderX;
    bool allowInsecure = false;
};

// Writes `security` and the TLS or REALITY settings.
void applyStreamSecurity(NodeConfig& node, const StreamSecurityOptions& options);

// True only when the link's query parameter "insecure" is "1" or "true" in any
// letter case. Always false for vmess.
bool readInsecureFlag(const NodeConfig& node);

// URL-safe or standard base64, padded as needed, of strict UTF-8. Throws
// InvalidShareLink("url is invalid") on malformed input.
QString base64UrlDecodeText(const QString& text);

// Absent (or null) gives the fallback; a list gives its items' text forms joined
// with ","; anything else its text form; an empty result gives the fallback.
QString joinListOrText(const nlohmann::ordered_json* value, const QString& fallback = {});
// The value's text form: a string as is, other values as JSON.
QString jsonTextForm(const nlohmann::ordered_json& value);

// One of the 18 accepted shadowsocks methods.
bool isShadowsocksMethod(const QString& method);

// Percent-decodes as UTF-8; malformed escapes stay as written, malformed UTF-8
// becomes the replacement character.
QString percentDecode(const QString& text);
// A decimal integer with an optional sign, surrounding blanks allowed; none when
// it is not one or does not fit.
std::optional<int> parseDecimalInt(const QString& text);

} // namespace quolva
