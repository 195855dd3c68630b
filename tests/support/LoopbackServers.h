#pragma once

// Pieces for running Debian's v2ray and other proxy servers on 127.0.0.1 in tests:
// free ports, waiting until a server listens, the vmess inbound and its share link,
// and stopping a server process.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <nlohmann/json.hpp>
#include <string>

namespace quolva::test {

inline quint16 freeLoopbackPort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

// Until a TCP connection to 127.0.0.1:port succeeds, at most `ms`.
inline bool waitForPort(quint16 port, int ms = 8000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(500)) {
            socket.disconnectFromHost();
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

// A v2ray vmess inbound on 127.0.0.1:port for the one client id.
inline nlohmann::ordered_json vmessInbound(quint16 port, const QString& uuid) {
    using Json = nlohmann::ordered_json;
    return {{"listen", "127.0.0.1"},
            {"port", port},
            {"protocol", "vmess"},
            {"settings", {{"clients", Json::array({{{"id", uuid.toStdString()}, {"alterId", 0}}})}}}};
}

// The share link of that inbound, named `name`.
inline QString vmessLink(const QString& name, quint16 port, const QString& uuid) {
    const nlohmann::ordered_json link = {{"v", "2"},
                                         {"ps", name.toStdString()},
                                         {"add", "127.0.0.1"},
                                         {"port", std::to_string(port)},
                                         {"id", uuid.toStdString()},
                                         {"aid", "0"},
                                         {"scy", "auto"},
                                         {"net", "tcp"},
                                         {"type", "none"},
                                         {"tls", ""}};
    return QStringLiteral("vmess://") +
           QString::fromLatin1(QByteArray::fromStdString(link.dump()).toBase64());
}

// Terminates a server process, kills it when it does not end within 3 s.
inline void stopServerProcess(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace quolva::test
