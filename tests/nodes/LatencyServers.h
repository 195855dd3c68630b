#pragma once

// Loopback servers for the latency tests, in a thread of their own: a plain-HTTP
// /generate_204 server that answers after a set delay and counts the requests in
// flight, a SOCKS5 relay to 127.0.0.1 (the target's port), a server that accepts
// and never answers, and a port whose accept queue is full, so a connect to it
// never completes.

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QThread>
#include <atomic>

class QTcpSocket;

namespace quolva::test {

// GET /generate_204 answers 204 No Content after delayMs; anything else 404.
class ProbeHttpServer : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;
    std::atomic<int> delayMs{0};
    std::atomic<int> probes{0};   // requests answered with 204
    std::atomic<int> inFlight{0}; // requests received, not yet answered
    std::atomic<int> maxInFlight{0};
    void resetCounts() {
        probes = 0;
        maxInFlight = inFlight.load();
    }

protected:
    void incomingConnection(qintptr handle) override;
};

// SOCKS5 CONNECT without authentication; every target goes to 127.0.0.1 at its port.
// Silent: accepts and never answers.
class ProbeSocksServer : public QTcpServer {
    Q_OBJECT
public:
    explicit ProbeSocksServer(bool silent, QObject* parent = nullptr)
        : QTcpServer(parent), m_silent(silent) {}
    std::atomic<int> connections{0};

protected:
    void incomingConnection(qintptr handle) override;

private:
    void serve(QTcpSocket* client);
    bool m_silent;
};

class LatencyServers {
public:
    LatencyServers();
    ~LatencyServers();
    LatencyServers(const LatencyServers&) = delete;
    LatencyServers& operator=(const LatencyServers&) = delete;

    ProbeHttpServer* http = nullptr;
    ProbeSocksServer* socks = nullptr;
    ProbeSocksServer* silent = nullptr;
    quint16 httpPort = 0, socksPort = 0, silentPort = 0;
    // A listening port whose accept queue is full: connects to it hang.
    quint16 unansweredPort = 0;

    QString probeUrl() const { return QStringLiteral("http://127.0.0.1:%1/generate_204").arg(httpPort); }

private:
    QThread m_thread;
    QObject* m_context = nullptr;
    int m_backlogFd = -1;
    QList<int> m_fillers;
};

// A loopback port that nothing listens on (it was free a moment ago).
quint16 closedLoopbackPort();

} // namespace quolva::test
