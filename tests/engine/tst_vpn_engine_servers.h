#pragma once

// Real proxy servers and a web server on 127.0.0.1 for the engine's end-to-end
// tests, each on a free port, started by the test and stopped after it: Debian's
// v2ray (a vmess and a trojan inbound, the latter with a throwaway self-signed
// certificate), shadowsocks-libev's ss-server and microsocks. The web server runs
// in a thread of its own, so it answers while the test thread waits.

#include "support/LoopbackServers.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

namespace enginetest {

using quolva::test::freeLoopbackPort;
using quolva::test::waitForPort;

// GET /bytes/N answers N bytes; anything else answers kGreeting. Connections
// stay open for the next request.
class WebServer {
public:
    static constexpr const char* kGreeting = "hello from the loopback web server";
    WebServer();
    ~WebServer();
    quint16 port() const { return m_port; }
    int requests() const { return m_requests.load(); }

private:
    QThread m_thread;
    quint16 m_port = 0;
    std::atomic<int> m_requests{0};
};

class ProxyServers {
public:
    ProxyServers() = default;
    ~ProxyServers();
    // Starts every server; on failure returns false with the reason.
    bool start(QString* error);

    QString vmessLink() const;
    QString trojanLink() const; // with insecure=1: the certificate is self-signed
    QString shadowsocksLink() const;
    // Without a user name: microsocks does not read the core's SOCKS5 greeting and
    // login sent together.
    QString socksLink() const;

    quint16 vmessPort = 0, trojanPort = 0, shadowsocksPort = 0, socksPort = 0;
    // microsocks sends its outgoing connections from this address, so a server
    // can tell traffic that came through the proxy chain.
    static constexpr const char* kSocksOutgoingAddress = "127.0.0.2";

private:
    bool run(const QString& program, const QStringList& arguments, quint16 port, QString* error);

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QString m_uuid;
};

// Loads the core library, then starts the servers; on failure returns false with the reason.
bool loadCoreAndStartServers(ProxyServers& servers, QString* error);

// The process's open files and threads, and its resident memory in KiB.
int openFileCount();
int threadCount();
// The threads whose name differs from the main thread's: Qt names its own
// (QThread, the pools), while the core's Go runtime threads keep the process's name.
int namedThreadCount();
long residentKiB();

} // namespace enginetest
