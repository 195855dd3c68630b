/*
 * Tests local ports by really opening sockets on them and closing them again. pickFreePort tries
 * the wanted port first, then walks through the others, skipping the range the system uses for
 * outgoing connections.
 */
#include "PortProbe.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QUdpSocket>

namespace quolva {

bool isPortFree(int port) {
    // Port 0 has to be refused here: binding it succeeds with whatever port the system picks.
    if (port <= 0 || port > 65535)
        return false;
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, quint16(port)))
        return false;
    QUdpSocket datagrams;
    return datagrams.bind(QHostAddress::LocalHost, quint16(port));
}

std::pair<int, int> ephemeralPortRange() {
    const std::pair<int, int> fallback{32768, 60999};
    QFile file(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (!file.open(QIODevice::ReadOnly))
        return fallback;
    // The file's "32768\t60999\n" becomes two fields. A missing field reads as empty, fails toInt
    // and leads to the fallback.
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    bool lowOk = false, highOk = false;
    const int low = fields.value(0).toInt(&lowOk);
    const int high = fields.value(1).toInt(&highOk);
    if (!lowOk || !highOk || low < 1 || high > 65535 || low > high)
        return fallback;
    return {low, high};
}

int pickFreePort(int preferred, const QList<int>& avoid) {
    if (!avoid.contains(preferred) && isPortFree(preferred))
        return preferred;
    const auto [low, high] = ephemeralPortRange();
    const int start = preferred >= 1024 && preferred < 65535 ? preferred + 1 : 1024;
    // From the preferred port upwards, then from 1024 up to it.
    for (int i = 0; i < 65536 - 1024; ++i) {
        // For a preferred 10808 the walk starts at 10809, reaches 65535 at i = 54726 and goes on
        // at 1024 with i = 54727.
        const int port = 1024 + (start - 1024 + i) % (65536 - 1024);
        if (port >= low && port <= high)
            continue;
        if (!avoid.contains(port) && isPortFree(port))
            return port;
    }
    // Reached when no candidate passed, so this port is not known to be free.
    return preferred;
}

} // namespace quolva
