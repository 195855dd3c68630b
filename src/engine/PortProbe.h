#pragma once

#include <QList>

#include <utility>

namespace quolva {

// True when 127.0.0.1 at the port is free for both TCP and UDP (the core binds UDP on its SOCKS
// port too): a listening socket and a datagram socket can be opened there (and are closed
// again at once).
bool isPortFree(int port);

// The range the system takes ports for outgoing connections from
// (/proc/sys/net/ipv4/ip_local_port_range); 32768-60999 when it cannot be read.
std::pair<int, int> ephemeralPortRange();

// The preferred port when it is free and not to be avoided; else the first free port after it,
// outside the ephemeral range (where any outgoing connection could take it before the core
// binds it) and not to be avoided. The port may still be taken by someone else before the
// caller binds it; the core then fails to start and says so.
int pickFreePort(int preferred, const QList<int>& avoid = {});

} // namespace quolva
