#pragma once

// The node model: one proxy server parsed from a share link. Built by
// parseShareLink (ShareLink.h); the proxy outbound comes from proxyOutbound
// (ProxyOutbound.h).

#include "SharedJsonSection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace quolva {

enum class NodeKind { vmess, vless, trojan, shadowsocks, socks, http, wireguard, hysteria2, hysteria };

// A share link split by the generic URL syntax. The user info, the raw query
// and the fragment are kept as written (percent escapes not decoded); the host
// is lower-cased and an IPv6 literal loses its brackets.
struct ShareLinkUrl {
    QString scheme; // lower-cased
    std::optional<QString> userInfo;
    QString host;
    std::optional<int> port; // 0..65535, when the link writes one
    std::optional<QString> query;
    std::optional<QString> fragment;
    // The query decoded as form fields ("+" is a space, escapes decoded); a
    // field without "=" has the empty value; when a name repeats, the last wins.
    QHash<QString, QString> queryParameters;

    std::optional<QString> queryParameter(const QString& name) const;
    QString queryParameter(const QString& name, const QString& fallback) const;
};

// Base of every node kind. The sections below are created with the values every
// node starts with; the configuration document builder replaces or patches them
// before it writes a document.
class NodeConfig {
public:
    virtual ~NodeConfig();
    NodeConfig(const NodeConfig&) = default;
    NodeConfig& operator=(const NodeConfig&) = default;

    NodeKind kind() const { return m_kind; }
    // The source link text, exactly as given.
    const QString& link() const { return m_link; }

    virtual QString host() const = 0;
    // The port of the link; 443 when it names none.
    virtual int port() const = 0;
    virtual QString displayName() const = 0;

    SharedJsonSection socksInbound;      // tag "in_proxy"
    SharedJsonSection httpInbound;       // tag "in_http"
    SharedJsonSection log;               // loglevel "error"
    SharedJsonSection directOutbound;    // tag "direct"
    SharedJsonSection blackholeOutbound; // tag "blackhole"
    SharedJsonSection dns;               // servers 8.8.8.8, 8.8.4.4
    SharedJsonSection routing;           // domainStrategy "UseIp", no rules

    // The transport and security part in the core's shape, starting from
    // streamSettingsSkeleton() and filled by applyTransportSettings and
    // applyStreamSecurity. Null members are never written out.
    nlohmann::ordered_json streamSettings;

protected:
    NodeConfig(NodeKind kind, const QString& link);

private:
    NodeKind m_kind;
    QString m_link;
};

// The kinds that keep the parsed URL of their link.
class UrlNodeConfig : public NodeConfig {
public:
    ShareLinkUrl url;

    QString host() const override;
    int port() const override;
    // The fragment with "+" read as a space, percent-decoded as UTF-8.
    QString displayName() const override;

protected:
    using NodeConfig::NodeConfig;
};

class VmessNodeConfig : public NodeConfig {
public:
    explicit VmessNodeConfig(const QString& link) : NodeConfig(NodeKind::vmess, link) {}

    // The decoded JSON object of the link.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();

    QString host() const override;        // "add"
    int port() const override;            // "port", 443 when absent or not a number
    QString displayName() const override; // "ps"
};

class VlessNodeConfig : public UrlNodeConfig {
public:
    explicit VlessNodeConfig(const QString& link) : UrlNodeConfig(NodeKind::vless, link) {}
};

class TrojanNodeConfig : public UrlNodeConfig {
public:
    explicit TrojanNodeConfig(const QString& link) : UrlNodeConfig(NodeKind::trojan, link) {}
    QString flow;
};

class ShadowsocksNodeConfig : public UrlNodeConfig {
public:
    explicit ShadowsocksNodeConfig(const QString& link) : UrlNodeConfig(NodeKind::shadowsocks, link) {}
    QString method = QStringLiteral("none");
    QString password;
};

class SocksNodeConfig : public UrlNodeConfig {
public:
    explicit SocksNodeConfig(const QString& link) : UrlNodeConfig(NodeKind::socks, link) {}
    QString user;
    QString password;

protected:
    SocksNodeConfig(NodeKind kind, const QString& link) : UrlNodeConfig(kind, link) {}
};

// Same fields as socks; only the protocol differs.
class HttpNodeConfig : public SocksNodeConfig {
public:
    explicit HttpNodeConfig(const QString& link) : SocksNodeConfig(NodeKind::http, link) {}
};

class WireguardNodeConfig : public UrlNodeConfig {
public:
    explicit WireguardNodeConfig(const QString& link) : UrlNodeConfig(NodeKind::wireguard, link) {}
    std::optional<QString> secretKey;
    std::optional<QString> publicKey;
    std::optional<QString> presharedKey;
    QString address = QStringLiteral("172.16.0.2/32");
    QString mtu = QStringLiteral("1420"); // as written; the outbound reads it as a number
    std::vector<int> reserved{0, 0, 0};
    QStringList allowedIps{QStringLiteral("0.0.0.0/0"), QStringLiteral("::/0")};
    int keepAlive = 0;
};

class Hysteria2NodeConfig : public UrlNodeConfig {
public:
    explicit Hysteria2NodeConfig(const QString& link) : UrlNodeConfig(NodeKind::hysteria2, link) {}
    QString auth;
};

class HysteriaNodeConfig : public UrlNodeConfig {
public:
    explicit HysteriaNodeConfig(const QString& link) : UrlNodeConfig(NodeKind::hysteria, link) {}
    QString auth;
};

} // namespace quolva
