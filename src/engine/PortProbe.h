#pragma once

namespace quolva {

// True when a listening socket can be opened on 127.0.0.1 at the port (it is
// closed again at once).
bool isPortFree(int port);

// The preferred port when it is free, else a port the system assigns on the
// IPv4 loopback address. The port may be taken by someone else before the
// caller binds it; the core then fails to start and says so.
int pickFreePort(int preferred);

} // namespace quolva
