#pragma once

#include <QString>

namespace quolva {

// How a connection reaches the desktop's traffic. Stored by value name under
// CONNECTION_TYPE; the order is the settings screen's.
enum class ConnectionType {
    proxy,       // the core's local SOCKS and HTTP ports only; nothing on the system changes
    systemProxy, // the desktop's proxy settings point at the local ports ("Proxy")
    vpn,         // the tunnel helper's TUN interface carries all traffic ("RoruZed")
};

QString connectionTypeName(ConnectionType type);
// The first type whose value name equals the text exactly; systemProxy otherwise.
ConnectionType parseConnectionType(const QString& text);

} // namespace quolva
