#include "PortProbe.h"

#include <QHostAddress>
#include <QTcpServer>

namespace quolva {

bool isPortFree(int port) {
    if (port <= 0 || port > 65535)
        return false;
    QTcpServer server;
    const bool ok = server.listen(QHostAddress::LocalHost, quint16(port));
    server.close();
    return ok;
}

int pickFreePort(int preferred) {
    if (isPortFree(preferred))
        return preferred;
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return preferred;
    const int port = server.serverPort();
    server.close();
    return port;
}

} // namespace quolva
