#include "LatencyServers.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quolva::test {

void ProbeHttpServer::incomingConnection(qintptr handle) {
    auto* socket = new QTcpSocket(this);
    socket->setSocketDescriptor(handle);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        if (!buffer->contains("\r\n\r\n") || buffer->isEmpty())
            return;
        const QByteArray requestLine = buffer->left(buffer->indexOf("\r\n"));
        buffer->clear();
        const bool probe = requestLine.startsWith("GET /generate_204 ");
        const int now = ++inFlight;
        int seen = maxInFlight.load();
        while (now > seen && !maxInFlight.compare_exchange_weak(seen, now)) {
        }
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(delayMs.load(), this, [this, guard, probe] {
            --inFlight;
            if (!guard)
                return;
            if (probe)
                ++probes;
            guard->write(probe ? "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                               : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            guard->disconnectFromHost();
        });
    });
}

void ProbeSocksServer::incomingConnection(qintptr handle) {
    auto* client = new QTcpSocket(this);
    client->setSocketDescriptor(handle);
    ++connections;
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    if (!m_silent)
        serve(client);
}

void ProbeSocksServer::serve(QTcpSocket* client) {
    enum class Stage { greeting, request, connecting, relay };
    auto stage = std::make_shared<Stage>(Stage::greeting);
    auto buffer = std::make_shared<QByteArray>();
    auto* upstream = new QTcpSocket(client);
    connect(upstream, &QTcpSocket::readyRead, client,
            [client, upstream] { client->write(upstream->readAll()); });
    connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    connect(upstream, &QTcpSocket::errorOccurred, client, [client, stage](QAbstractSocket::SocketError) {
        if (*stage != Stage::relay) {
            client->write(QByteArray::fromHex("05050001000000000000"));
        }
        client->disconnectFromHost();
    });
    connect(upstream, &QTcpSocket::connected, client, [client, stage, buffer, upstream] {
        *stage = Stage::relay;
        client->write(QByteArray::fromHex("05000001000000000000"));
        if (!buffer->isEmpty())
            upstream->write(std::exchange(*buffer, {}));
    });
    connect(client, &QTcpSocket::readyRead, client, [client, stage, buffer, upstream] {
        buffer->append(client->readAll());
        if (*stage == Stage::greeting) {
            if (buffer->size() < 2 || buffer->size() < 2 + quint8(buffer->at(1)))
                return;
            buffer->remove(0, 2 + quint8(buffer->at(1)));
            client->write(QByteArray::fromHex("0500"));
            *stage = Stage::request;
        }
        if (*stage == Stage::request) {
            if (buffer->size() < 5)
                return;
            const quint8 type = quint8(buffer->at(3));
            int addressLength = type == 1 ? 4 : type == 4 ? 16 : 1 + quint8(buffer->at(4));
            const int total = 4 + addressLength + 2;
            if (buffer->size() < total)
                return;
            const quint16 port = qFromBigEndian<quint16>(buffer->constData() + 4 + addressLength);
            buffer->remove(0, total);
            upstream->connectToHost(QHostAddress::LocalHost, port);
            *stage = Stage::connecting; // bytes that follow wait in the buffer until connected
            return;
        }
        if (*stage == Stage::relay)
            upstream->write(std::exchange(*buffer, {}));
    });
}

LatencyServers::LatencyServers() {
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            http = new ProbeHttpServer(m_context);
            socks = new ProbeSocksServer(false, m_context);
            silent = new ProbeSocksServer(true, m_context);
            http->listen(QHostAddress::LocalHost);
            socks->listen(QHostAddress::LocalHost);
            silent->listen(QHostAddress::LocalHost);
            httpPort = http->serverPort();
            socksPort = socks->serverPort();
            silentPort = silent->serverPort();
        },
        Qt::BlockingQueuedConnection);

    // A listener with a backlog of 0 whose queue is filled: later SYNs are dropped.
    m_backlogFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(m_backlogFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::listen(m_backlogFd, 0) == 0 &&
        ::getsockname(m_backlogFd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        unansweredPort = ntohs(address.sin_port);
        for (int i = 0; i < 4; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            m_fillers.append(filler);
        }
        ::usleep(100000);
    }
}

LatencyServers::~LatencyServers() {
    QMetaObject::invokeMethod(
        m_context, [this] { delete m_context; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    for (int fd : std::as_const(m_fillers))
        ::close(fd);
    if (m_backlogFd >= 0)
        ::close(m_backlogFd);
}

quint16 closedLoopbackPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace quolva::test
