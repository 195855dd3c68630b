#pragma once

// What the end-to-end test drives: child processes in their own process groups
// (the X server, the demo service, the app), the client of the app's test
// inspector, a small web server on loopback and a GET through an HTTP proxy.

#include <QByteArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <chrono>
#include <memory>
#include <optional>

namespace quolva::e2e {

// A child process that leads its own process group, so that stopping it also
// stops whatever it started (the demo service's servers).
class Child {
public:
    Child();
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    QProcess& process() { return *m_process; }
    void start(const QString& program, const QStringList& arguments);
    bool running() const { return m_process->state() != QProcess::NotRunning; }
    // SIGTERM to the child; after `grace`, SIGKILL to its whole group. True when
    // the child ended within the grace time.
    bool stop(std::chrono::milliseconds grace = std::chrono::seconds(10));
    // Waits for the child to end by itself.
    bool waitForExit(std::chrono::milliseconds limit);

private:
    std::unique_ptr<QProcess> m_process;
    qint64 m_group = 0;
};

// Reads the child's standard output until a line contains `marker` (or the limit
// passes, or the child ends); returns that line.
std::optional<QString> waitForLine(Child& child, const QString& marker, std::chrono::milliseconds limit,
                                   QByteArray* seen = nullptr);

// The last `lines` lines of a text file, for a failure's report.
QString tailOfFile(const QString& path, int lines = 40);

// Whether the process holds a TCP socket listening on the port (its own sockets
// only: the port may be taken by another process as soon as it is free).
bool processListensOn(qint64 pid, int port);

// One JSON line per request and per answer over the app's local socket.
class InspectorClient {
public:
    // Retries until the app listens, the limit passes or `alive` turns false.
    bool connectTo(const QString& path, std::chrono::milliseconds limit, const std::function<bool()>& alive);
    // The answer; {"ok":false,"error":...} when the connection fails or no answer
    // comes within the limit.
    QJsonObject call(const QJsonObject& request, std::chrono::milliseconds limit = std::chrono::seconds(40));
    void close() { m_socket.abort(); }

private:
    QLocalSocket m_socket;
    QByteArray m_buffer;
};

// Answers every GET on 127.0.0.1 with a fixed body and keeps the request lines.
class WebServer : public QObject {
public:
    explicit WebServer(QByteArray body);
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }
    const QStringList& requestLines() const { return m_requestLines; }

private:
    QTcpServer m_server;
    QByteArray m_body;
    QStringList m_requestLines;
};

struct HttpAnswer {
    int status = 0;
    QByteArray body;
    QString error;
};

// GET of an absolute URL through the HTTP proxy on 127.0.0.1:proxyPort, with
// the event loop running meanwhile (the web server may live in this process).
HttpAnswer getThroughHttpProxy(quint16 proxyPort, const QString& url, std::chrono::milliseconds limit);

} // namespace quolva::e2e
