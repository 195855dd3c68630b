/*
 * Runs small HTTP and SOCKS5 servers on loopback, in a thread of their own, for tests that block.
 * LoopbackServers starts the thread, builds the servers inside it and takes them down there again.
 * Each accepted socket gets lambdas that gather bytes until a whole message is present, since TCP
 * may split it anywhere. The SOCKS side steps through a per-connection stage and then copies bytes
 * both ways between client and upstream. The list of targets is shared with other threads under a
 * mutex, and the probe counter is atomic.
 */
#include "tst_core_library_servers.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpSocket>
#include <QtEndian>

namespace {

// The shared buffer is held by the readyRead lambda, so it lives as long as that connection does.
void serveHttp(QTcpSocket* socket, TinyHttpServer* server) {
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, server, buffer] {
        buffer->append(socket->readAll());
        const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QByteArray head = buffer->left(headEnd);
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        const QByteArray method = requestLine.value(0);
        QByteArray path = requestLine.value(1);
        if (path.startsWith("http://"))
            path = path.mid(path.indexOf('/', 7));
        qsizetype contentLength = 0;
        for (const QByteArray& line : lines) {
            if (line.toLower().startsWith("content-length:"))
                contentLength = line.mid(15).trimmed().toLongLong();
        }
        // The 4 is the blank line that ends the head. With a 60-byte head and a length of 10,
        // nothing is answered before 74 bytes have arrived.
        if (buffer->size() - headEnd - 4 < contentLength)
            return;
        QByteArray status = "200 OK", body = "hello";
        if (path == "/generate_204") {
            ++server->probes;
            status = "204 No Content";
            body.clear();
        } else if (path.startsWith("/bytes/")) {
            body = QByteArray(path.mid(7).toLongLong(), 'x');
        } else if (method == "POST") {
            body = "received " + QByteArray::number(contentLength);
        }
        buffer->clear();
        socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        // Qt sends what is still waiting to be written before it closes the connection.
        socket->disconnectFromHost();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

// Ten bytes: version, reply code, reserved zero, address type IPv4, then four address and two port
// bytes, all zero. The explicit lengths keep the zero bytes, which would otherwise end the
// literal.
QByteArray socksReply(char code) {
    return QByteArray("\x05", 1) + code + QByteArray("\x00\x01\x00\x00\x00\x00\x00\x00", 8);
}

} // namespace

void TinyHttpServer::incomingConnection(qintptr handle) {
    auto* socket = new QTcpSocket(this);
    socket->setSocketDescriptor(handle);
    serveHttp(socket, this);
}

QStringList TinySocksServer::targets() const {
    QMutexLocker lock(&m_mutex);
    return m_targets;
}

void TinySocksServer::clearTargets() {
    QMutexLocker lock(&m_mutex);
    m_targets.clear();
}

void TinySocksServer::incomingConnection(qintptr handle) {
    auto* client = new QTcpSocket(this);
    client->setSocketDescriptor(handle);
    if (m_silent)
        return; // held open, never answered, closed with the server
    serve(client);
}

void TinySocksServer::serve(QTcpSocket* client) {
    enum class Stage { Greeting, Login, Request, Connecting, Relaying };
    struct State {
        Stage stage = Stage::Greeting;
        QByteArray buffer;
        QPointer<QTcpSocket> upstream;
    };
    auto state = std::make_shared<State>();
    QObject::connect(client, &QTcpSocket::disconnected, client, [client, state] {
        if (state->upstream)
            state->upstream->disconnectFromHost();
        client->deleteLater();
    });
    // The stages are separate ifs rather than else branches, so a client that sends its greeting,
    // login and request in one piece is handled in one call. Each stage removes its own bytes from
    // the buffer and leaves the rest to the next.
    QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, state] {
        if (state->stage == Stage::Relaying) {
            if (state->upstream)
                state->upstream->write(client->readAll());
            return;
        }
        state->buffer.append(client->readAll());
        QByteArray& b = state->buffer;
        if (state->stage == Stage::Greeting) {
            // The second byte counts the methods offered: 05 02 00 02 is complete at 4 bytes.
            if (b.size() < 2 || b.size() < 2 + quint8(b[1]))
                return;
            const QByteArray methods = b.mid(2, quint8(b[1]));
            b.remove(0, 2 + quint8(b[1]));
            const char wanted = m_user.isEmpty() ? '\x00' : '\x02';
            if (!methods.contains(wanted)) {
                client->write("\x05\xff", 2);
                client->disconnectFromHost();
                return;
            }
            client->write(QByteArray("\x05", 1) + wanted);
            state->stage = m_user.isEmpty() ? Stage::Request : Stage::Login;
        }
        if (state->stage == Stage::Login) {
            // The first check makes sure the password length byte can be read, the second that the
            // password is there. For a 6-byte name and a 6-byte password, that length is at index
            // 8 and the message takes 15 bytes.
            if (b.size() < 2 || b.size() < 3 + quint8(b[1]))
                return;
            const int ulen = quint8(b[1]);
            if (b.size() < 3 + ulen + quint8(b[2 + ulen]))
                return;
            const int plen = quint8(b[2 + ulen]);
            const bool ok = b.mid(2, ulen) == m_user && b.mid(3 + ulen, plen) == m_password;
            b.remove(0, 3 + ulen + plen);
            client->write(ok ? QByteArray("\x01\x00", 2) : QByteArray("\x01\x01", 2));
            if (!ok) {
                client->disconnectFromHost();
                return;
            }
            state->stage = Stage::Request;
        }
        if (state->stage == Stage::Request) {
            // Five bytes are needed because b[4] holds the length when the address is a name.
            if (b.size() < 5)
                return;
            const char atyp = b[3];
            // For a name the length byte counts too: "localhost" gives 10, and the whole request
            // is 4 + 10 + 2 = 16 bytes.
            int addrLen = atyp == 1 ? 4 : atyp == 4 ? 16 : atyp == 3 ? 1 + quint8(b[4]) : -1;
            if (addrLen < 0 || b[1] != 1) {
                // 7 means command not supported, 8 address type not supported; the command is
                // judged first.
                client->write(socksReply(b[1] != 1 ? '\x07' : '\x08'));
                client->disconnectFromHost();
                return;
            }
            if (b.size() < 4 + addrLen + 2)
                return;
            QString host;
            if (atyp == 1)
                host = QHostAddress(qFromBigEndian<quint32>(b.constData() + 4)).toString();
            else if (atyp == 4)
                host = QHostAddress(reinterpret_cast<const quint8*>(b.constData() + 4)).toString();
            else
                host = QString::fromLatin1(b.mid(5, addrLen - 1));
            const quint16 port = qFromBigEndian<quint16>(b.constData() + 4 + addrLen);
            const QByteArray early = b.mid(4 + addrLen + 2);
            b.clear();
            {
                QMutexLocker lock(&m_mutex);
                m_targets << QStringLiteral("%1:%2").arg(host).arg(port);
            }
            state->stage = Stage::Connecting;
            // As a child of the client socket, the upstream is destroyed with it.
            auto* upstream = new QTcpSocket(client);
            state->upstream = upstream;
            QObject::connect(upstream, &QTcpSocket::connected, client, [client, state, upstream, early] {
                client->write(socksReply('\x00'));
                state->stage = Stage::Relaying;
                if (!early.isEmpty())
                    upstream->write(early);
                if (client->bytesAvailable())
                    upstream->write(client->readAll());
            });
            QObject::connect(upstream, &QTcpSocket::readyRead, client,
                             [client, upstream] { client->write(upstream->readAll()); });
            QObject::connect(upstream, &QTcpSocket::errorOccurred, client, [client, state] {
                // A failure reply is valid only before the success reply; later it would land in
                // the relayed data. An upstream that closes normally also arrives here, as a
                // remote-closed error, and ends the client connection.
                if (state->stage == Stage::Connecting) {
                    client->write(socksReply('\x05'));
                }
                client->disconnectFromHost();
            });
            upstream->connectToHost(QHostAddress::LocalHost, port);
        }
    });
}

LoopbackServers::LoopbackServers() {
    m_thread.start();
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    // Sockets must be used in the thread they live in, so the servers are created there. The
    // blocking call returns once the lambda is done, so the pointers and ports are set when the
    // constructor ends.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            http = new TinyHttpServer(m_context);
            socks = new TinySocksServer(false, m_context);
            socksLogin = new TinySocksServer(false, m_context);
            // Set before listen(), so no connection can meet this server without its login.
            socksLogin->requireLogin("quolva", "s3cret");
            silentSocks = new TinySocksServer(true, m_context);
            http->listen(QHostAddress::LocalHost);
            socks->listen(QHostAddress::LocalHost);
            socksLogin->listen(QHostAddress::LocalHost);
            silentSocks->listen(QHostAddress::LocalHost);
            httpPort = http->serverPort();
            socksPort = socks->serverPort();
            socksLoginPort = socksLogin->serverPort();
            silentPort = silentSocks->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

LoopbackServers::~LoopbackServers() {
    // Deleting the context in its own thread destroys the servers and their open sockets there
    // too. This must come before quit(), since the call needs the thread's event loop.
    QMetaObject::invokeMethod(
        m_context, [this] { delete m_context; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

// With no port given, the system picks one. The probe closes on return, so another process may
// take the port before the caller does. If listening fails the result is 0.
quint16 freeLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}
