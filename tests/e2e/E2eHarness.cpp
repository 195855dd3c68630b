#include "E2eHarness.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace quolva::e2e {

using namespace std::chrono_literals;

Child::Child() : m_process(std::make_unique<QProcess>()) {
    // Its own group; and a test that dies (a crash, the CTest time-out) takes its children with it.
    m_process->setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
}

Child::~Child() {
    stop(3s);
}

void Child::start(const QString& program, const QStringList& arguments) {
    m_process->start(program, arguments);
    if (m_process->waitForStarted(10000))
        m_group = m_process->processId();
}

bool Child::stop(std::chrono::milliseconds grace) {
    bool clean = true;
    if (running()) {
        m_process->terminate();
        clean = m_process->waitForFinished(int(grace.count()));
        if (!clean) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    // Whatever the child started and left behind.
    if (m_group > 0) {
        ::kill(pid_t(-m_group), SIGKILL);
        m_group = 0;
    }
    return clean;
}

bool Child::waitForExit(std::chrono::milliseconds limit) {
    return !running() || m_process->waitForFinished(int(limit.count()));
}

std::optional<QString> waitForLine(Child& child, const QString& marker, std::chrono::milliseconds limit,
                                   QByteArray* seen) {
    QDeadlineTimer deadline(limit);
    QByteArray pending;
    while (!deadline.hasExpired()) {
        while (child.process().canReadLine()) {
            const QByteArray line = child.process().readLine();
            if (seen)
                *seen += line;
            if (QString::fromUtf8(line).contains(marker))
                return QString::fromUtf8(line).trimmed();
        }
        if (!child.running())
            return std::nullopt;
        child.process().waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), qint64(200))));
    }
    return std::nullopt;
}

QString tailOfFile(const QString& path, int lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no %1)").arg(path);
    const QList<QByteArray> all = file.readAll().split('\n');
    QStringList tail;
    for (qsizetype i = qMax<qsizetype>(0, all.size() - lines); i < all.size(); ++i)
        tail << QString::fromUtf8(all.at(i));
    return tail.join(QLatin1Char('\n'));
}

bool processListensOn(qint64 pid, int port) {
    // The inodes of the process's sockets, then the listening entries of the kernel's tables.
    QSet<QByteArray> inodes;
    QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    const QStringList entries = fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    for (const QString& fd : entries) {
        char target[128] = {};
        const ssize_t length =
            ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        const QByteArray link(target, length > 0 ? length : 0);
        if (link.startsWith("socket:[") && link.endsWith(']'))
            inodes.insert(link.mid(8, link.size() - 9));
    }
    for (const char* table : {"tcp", "tcp6"}) {
        QFile file(QStringLiteral("/proc/%1/net/%2").arg(pid).arg(QLatin1String(table)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // the heading
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() < 10 || fields.at(3) != "0A") // 0A: listening
                continue;
            const QByteArray local = fields.at(1);
            bool ok = false;
            const int localPort = local.mid(local.lastIndexOf(':') + 1).toInt(&ok, 16);
            if (ok && localPort == port && inodes.contains(fields.at(9)))
                return true;
        }
    }
    return false;
}

bool InspectorClient::connectTo(const QString& path, std::chrono::milliseconds limit,
                                const std::function<bool()>& alive) {
    QDeadlineTimer deadline(limit);
    while (!deadline.hasExpired() && alive()) {
        m_socket.connectToServer(path);
        if (m_socket.waitForConnected(1000))
            return true;
        m_socket.abort();
        QThread::msleep(100);
    }
    return false;
}

QJsonObject InspectorClient::call(const QJsonObject& request, std::chrono::milliseconds limit) {
    const auto failed = [](const QString& text) {
        return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), text}};
    };
    if (m_socket.state() != QLocalSocket::ConnectedState)
        return failed(QStringLiteral("not connected to the inspector"));
    m_socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    m_socket.flush();
    QDeadlineTimer deadline(limit);
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            const QJsonDocument answer = QJsonDocument::fromJson(line);
            return answer.isObject() ? answer.object() : failed(QStringLiteral("an answer that is not JSON"));
        }
        if (deadline.hasExpired())
            return failed(QStringLiteral("no answer in time"));
        if (m_socket.state() != QLocalSocket::ConnectedState && m_socket.bytesAvailable() == 0)
            return failed(QStringLiteral("the inspector closed the connection"));
        m_socket.waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), qint64(500))));
        m_buffer += m_socket.readAll();
    }
}

WebServer::WebServer(QByteArray body) : m_body(std::move(body)) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                socket->setProperty("request", request);
                if (!request.contains("\r\n\r\n") || request.size() > 64 * 1024)
                    return;
                m_requestLines << QString::fromUtf8(request.left(request.indexOf("\r\n")));
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                              QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                socket->disconnectFromHost();
            });
        }
    });
}

HttpAnswer getThroughHttpProxy(quint16 proxyPort, const QString& url, std::chrono::milliseconds limit) {
    HttpAnswer answer;
    QByteArray received;
    QEventLoop loop;
    QTimer timer;
    QTcpSocket socket; // goes first, before what its handlers touch
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [&] {
        const QUrl target(url);
        socket.write("GET " + target.toEncoded() + " HTTP/1.1\r\nHost: " + target.authority().toUtf8() +
                     "\r\nConnection: close\r\n\r\n");
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError) {
            answer.error = socket.errorString();
            loop.quit();
        }
    });
    socket.connectToHost(QHostAddress::LocalHost, proxyPort);
    timer.start(int(limit.count()));
    loop.exec();
    received += socket.readAll();
    if (!timer.isActive() && answer.error.isEmpty())
        answer.error = QStringLiteral("no complete answer in time");
    const qsizetype headerEnd = received.indexOf("\r\n\r\n");
    const QList<QByteArray> statusLine = received.left(received.indexOf("\r\n")).split(' ');
    if (statusLine.size() >= 2 && statusLine.first().startsWith("HTTP/"))
        answer.status = statusLine.at(1).toInt();
    if (headerEnd >= 0)
        answer.body = received.mid(headerEnd + 4);
    return answer;
}

} // namespace quolva::e2e
