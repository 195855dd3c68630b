#pragma once

// The proxy outbound of a node: the one entry of the core's `outbounds` list that
// carries traffic to the server. Its `tag` is always "proxy". Members the link
// leaves empty are written as null (the document writer drops them) or, where
// the member exists only for a value, not written at all.

#include "ProxyNode.h"

#include <nlohmann/json.hpp>

namespace quolva {

// The outbound for the node's kind. Does not change the node.
nlohmann::ordered_json proxyOutbound(const NodeConfig& node);

nlohmann::ordered_json vmessOutbound(const VmessNodeConfig& node);
nlohmann::ordered_json vlessOutbound(const VlessNodeConfig& node);
nlohmann::ordered_json trojanOutbound(const TrojanNodeConfig& node);
nlohmann::ordered_json shadowsocksOutbound(const ShadowsocksNodeConfig& node);
nlohmann::ordered_json socksOutbound(const SocksNodeConfig& node);
nlohmann::ordered_json httpOutbound(const HttpNodeConfig& node);
nlohmann::ordered_json wireguardOutbound(const WireguardNodeConfig& node);
nlohmann::ordered_json hysteriaOutbound(const HysteriaNodeConfig& node);
nlohmann::ordered_json hysteria2Outbound(const Hysteria2NodeConfig& node);

} // namespace quolva
