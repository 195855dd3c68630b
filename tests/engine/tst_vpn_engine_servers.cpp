/*
 * Runs the local servers the engine tests connect to, and reads the test process's own resource
 * figures from /proc. loadCoreAndStartServers() loads the core first and then calls
 * ProxyServers::start(), which picks ports, creates a certificate and a configuration, and
 * launches the programs one by one, waiting for their ports. The link methods use the same ports
 * and credentials, so they are meaningful only after a successful start. WebServer is the
 * destination behind the proxies and answers from its own thread, so it does not depend on the
 * test's event loop.
 */
#include "tst_vpn_engine_servers.h"

#include "CoreLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>
#include <nlohmann/json.hpp>

#include <future>

namespace enginetest {

// The web server

namespace {

// Lives in the WebServer's thread and handles its sockets there. The request counter is atomic
// because it belongs to the WebServer, which lives in another thread, and it must outlive the
// listener.
class WebListener : public QTcpServer {
public:
    explicit WebListener(std::atomic<int>* requests) : m_requests(requests) {}

protected:
    void incomingConnection(qintptr handle) override {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        // A request head may arrive in several pieces, so the bytes are kept between readyRead
        // signals. Both lambdas share this buffer, and the disconnect frees it.
        auto* buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // One request after another on a kept-alive connection.
            for (qsizetype end = buffer->indexOf("\r\n\r\n"); end >= 0; end = buffer->indexOf("\r\n\r\n")) {
                // The head ends at the blank line, and the 4 removed bytes are its "\r\n\r\n".
                // What follows is taken as the next request, so requests must come without a body.
                const QByteArray head = buffer->left(end);
                buffer->remove(0, end + 4);
                // "GET /bytes/4096 HTTP/1.1" gives the path "/bytes/4096", and mid(7) leaves
                // "4096" for the body size. value() returns an empty path for a malformed line,
                // which then gets the greeting; a size that is not a number gives an empty body.
                const QList<QByteArray> requestLine = head.split('\n').value(0).trimmed().split(' ');
                const QByteArray path = requestLine.value(1);
                QByteArray body = WebServer::kGreeting;
                if (path.startsWith("/bytes/"))
                    body = QByteArray(path.mid(7).toInt(), 'x');
                m_requests->fetch_add(1);
                // The connection stays open, so the client can tell the end of the body only from
                // Content-Length.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n" + body);
            }
        });
    }

private:
    std::atomic<int>* m_requests;
};

} // namespace

// The lambda has no context object, so it runs in the new thread and the listener belongs to that
// thread. Capturing the local promise by reference works because get() blocks until the lambda has
// set the port. A port of 0 means that listening failed.
WebServer::WebServer() {
    std::promise<quint16> bound;
    auto portReady = bound.get_future();
    QObject::connect(&m_thread, &QThread::started, [this, &bound] {
        auto* listener = new WebListener(&m_requests);
        // Deletes the listener in its own thread as that thread ends, along with the sockets that
        // are its children.
        QObject::connect(&m_thread, &QThread::finished, listener, &QObject::deleteLater);
        bound.set_value(listener->listen(QHostAddress::LocalHost, 0) ? listener->serverPort() : 0);
    });
    m_thread.start();
    m_port = portReady.get();
}

// Destroying a QThread that still runs aborts the program, so the end of the event loop is
// awaited.
WebServer::~WebServer() {
    m_thread.quit();
    m_thread.wait();
}

// The proxy servers

ProxyServers::~ProxyServers() {
    // Also covers a start that failed half-way, since run() stores a process before waiting for
    // its port.
    for (auto& process : m_processes)
        quolva::test::stopServerProcess(*process);
}

// Succeeds only once the port answers, so a caller may connect straight away. On failure the error
// text names the program and, if its port never opened, includes what it printed.
bool ProxyServers::run(const QString& program, const QStringList& arguments, quint16 port, QString* error) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        *error = program + QStringLiteral(" is not installed (scripts/setup.sh installs it)");
        return false;
    }
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setWorkingDirectory(m_dir.path());
    process->start(path, arguments);
    if (!process->waitForStarted(5000)) {
        *error = program + QStringLiteral(" did not start: ") + process->errorString();
        return false;
    }
    // The move below empties the unique_ptr, and the output is still needed for the error text.
    QProcess* raw = process.get();
    m_processes.push_back(std::move(process));
    if (!waitForPort(port)) {
        *error = program + QStringLiteral(" does not listen on %1: ").arg(port) +
                 QString::fromUtf8(raw->readAll());
        return false;
    }
    return true;
}

bool ProxyServers::start(QString* error) {
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    m_uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Chosen before anything is launched, because the configuration, the command lines and the
    // links all read these members.
    vmessPort = freeLoopbackPort();
    trojanPort = freeLoopbackPort();
    shadowsocksPort = freeLoopbackPort();
    socksPort = freeLoopbackPort();

    // A throwaway certificate for the trojan inbound.
    const QString key = m_dir.filePath(QStringLiteral("server.key"));
    const QString cert = m_dir.filePath(QStringLiteral("server.crt"));
    // Must finish before v2ray starts, as its configuration names both files. The key is written
    // without a passphrase (-nodes), so v2ray can load it unattended.
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"), QStringLiteral("-keyout"),
                   key, QStringLiteral("-out"), cert});
    if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl: ") + QString::fromUtf8(openssl.readAll());
        return false;
    }

    using Json = nlohmann::ordered_json;
    // One v2ray process serves both vmess and trojan and sends the traffic on directly.
    // Json::array is spelled out where a list is required, since nlohmann turns nested braces of
    // string-keyed pairs into an object.
    const Json v2rayConfig = {
        {"log", {{"loglevel", "warning"}}},
        {"inbounds",
         Json::array({quolva::test::vmessInbound(vmessPort, m_uuid),
                      {{"listen", "127.0.0.1"},
                       {"port", trojanPort},
                       {"protocol", "trojan"},
                       {"settings", {{"clients", Json::array({{{"password", "trojan-test-password"}}})}}},
                       {"streamSettings",
                        {{"network", "tcp"},
                         {"security", "tls"},
                         {"tlsSettings",
                          {{"certificates", Json::array({{{"certificateFile", cert.toStdString()},
                                                          {"keyFile", key.toStdString()}}})}}}}}}})},
        {"outbounds", Json::array({{{"protocol", "freedom"}}})},
    };
    const QString v2rayFile = m_dir.filePath(QStringLiteral("v2ray.json"));
    QFile file(v2rayFile);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write ") + v2rayFile;
        return false;
    }
    file.write(QByteArray::fromStdString(v2rayConfig.dump(2)));
    // Flushes the buffered text, so v2ray reads a complete file.
    file.close();

    // The chain stops at the first failure. v2ray opens two ports and run() waits for just one, so
    // the trojan port is awaited separately. The -b option gives microsocks a distinct outgoing
    // address, by which a service can recognise its traffic.
    return run(QStringLiteral("v2ray"), {QStringLiteral("-config"), v2rayFile}, vmessPort, error) &&
           waitForPort(trojanPort) &&
           run(QStringLiteral("ss-server"),
               {QStringLiteral("-s"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                QString::number(shadowsocksPort), QStringLiteral("-k"), QStringLiteral("ss-test-password"),
                QStringLiteral("-m"), QStringLiteral("aes-256-gcm")},
               shadowsocksPort, error) &&
           run(QStringLiteral("microsocks"),
               {QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                QString::number(socksPort), QStringLiteral("-b"), QLatin1String(kSocksOutgoingAddress)},
               socksPort, error);
}

// Turns the core's exception into error text; no server is started when the core fails to load.
bool loadCoreAndStartServers(ProxyServers& servers, QString* error) {
    try {
        quolva::initCore();
    } catch (const quolva::CoreLibraryError& failure) {
        *error = QStringLiteral("the core library did not load: ") + failure.message();
        return false;
    }
    return servers.start(error);
}

QString ProxyServers::vmessLink() const {
    return quolva::test::vmessLink(QStringLiteral("Loopback VMess"), vmessPort, m_uuid);
}

// The certificate is self-signed, hence insecure=1. The password must match the trojan inbound in
// start().
QString ProxyServers::trojanLink() const {
    return QStringLiteral("trojan://trojan-test-password@127.0.0.1:%1?security=tls&sni=localhost&insecure=1"
                          "#Loopback-Trojan")
        .arg(trojanPort);
}

// The part before the @ is the Base64 form of "method:password" and must match the -m and -k
// arguments given to ss-server.
QString ProxyServers::shadowsocksLink() const {
    return QStringLiteral("ss://%1@127.0.0.1:%2#Loopback-SS")
        .arg(QString::fromLatin1(QByteArray("aes-256-gcm:ss-test-password").toBase64()))
        .arg(shadowsocksPort);
}

QString ProxyServers::socksLink() const {
    return QStringLiteral("socks://127.0.0.1:%1#Loopback-SOCKS").arg(socksPort);
}

// Process figures

int openFileCount() {
    // Descriptors of sockets and pipes are links without a real target. QDir lists those only with
    // the System filter, so Files alone would miss them.
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

int threadCount() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Counts the threads whose name differs from the main thread's. On Linux a new thread inherits its
// creator's name, so one started from the main thread counts only after it has been given a name
// of its own.
int namedThreadCount() {
    const auto nameOf = [](const QString& task) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
    };
    // The main thread's id equals the process id.
    const QByteArray mainName = nameOf(QString::number(QCoreApplication::applicationPid()));
    int named = 0;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (nameOf(task) != mainName)
            ++named;
    }
    return named;
}

// For a line "VmRSS:   51200 kB" the text after the colon is trimmed and split, and 51200 is
// returned. The result is -1 when the file or the line cannot be found.
long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace enginetest
