#pragma once

// Loopback servers for the core library's tests, run in a thread of their own so
// that they keep answering while a test blocks in a native call: a small HTTP
// server and a SOCKS5 server that relays to it (or stays silent).

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QThread>
#include <atomic>

class QTcpSocket;

// GET /generate_204 answers 204; GET /bytes/N answers N bytes; POST answers with
// the number of bytes received; anything else answers "hello".
class TinyHttpServer : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;
    std::atomic<int> probes{0};

protected:
    void incomingConnection(qintptr handle) override;
};

// SOCKS5 CONNECT, with no authentication or with a user name and password. Every
// target is relayed to 127.0.0.1 at the target's port, so names need no DNS; the
// requested targets are recorded. A silent server accepts and never answers.
class TinySocksServer : public QTcpServer {
    Q_OBJECT
public:
    explicit TinySocksServer(bool silent, QObject* parent = nullptr) : QTcpServer(parent), m_silent(silent) {}
    void requireLogin(const QByteArray& user, const QByteArray& password) {
        m_user = user;
        m_password = password;
    }
    QStringList targets() const;
    void clearTargets();

protected:
    void incomingConnection(qintptr handle) override;

private:
    void serve(QTcpSocket* client);
    bool m_silent;
    QByteArray m_user, m_password;
    mutable QMutex m_mutex;
    QStringList m_targets;
};

// Owns the server thread and the servers in it.
class LoopbackServers {
public:
    LoopbackServers();
    ~LoopbackServers();
    TinyHttpServer* http = nullptr;
    TinySocksServer* socks = nullptr;       // no authentication
    TinySocksServer* socksLogin = nullptr;  // user "quolva", password "s3cret"
    TinySocksServer* silentSocks = nullptr; // accepts, never answers
    quint16 httpPort = 0, socksPort = 0, socksLoginPort = 0, silentPort = 0;

private:
    QThread m_thread;
    QObject* m_context = nullptr;
};

// A loopback port that was free a moment ago.
quint16 freeLoopbackPort();
