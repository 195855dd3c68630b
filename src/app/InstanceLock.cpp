/*
 * Decides by a file lock which process is the running app, and lets later processes reach it over
 * a local socket. acquire either keeps the lock file open or knocks on the socket;
 * listenForLaterStarts turns each knock into showRequested. Both sides work out the socket path by
 * the same function, so they meet without exchanging it.
 */
#include "InstanceLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quolva {

namespace {
constexpr int kWakeLimitMs = 2000;
} // namespace

InstanceLock::InstanceLock(const QString& folder) : m_folder(folder) {}

InstanceLock::~InstanceLock() {
    if (m_lockFile >= 0)
        ::close(m_lockFile);
}

QString InstanceLock::wakeSocketPath(const QString& folder) {
    // The private runtime folder when there is one; a socket path must stay short.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!QDir::isAbsolutePath(runtime) || !QFileInfo(runtime).isDir())
        return QDir(folder).filePath(QStringLiteral("instance.socket"));
    // Sixteen hex digits stand for the folder however long its path is, and cleanPath makes
    // "/a/b/" and "/a/b" give the same name.
    const QByteArray tag =
        QCryptographicHash::hash(QDir::cleanPath(folder).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QDir(runtime).filePath(QStringLiteral("quolva-%1.socket").arg(QString::fromLatin1(tag)));
}

InstanceLock::Outcome InstanceLock::acquire() {
    QDir().mkpath(m_folder);
    // An advisory lock on a file that stays: nothing is written, so nothing waits for the disk.
    const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(QStringLiteral("instance.lock")));
    // The lock belongs to the open file, so a program started by the app that inherited the
    // descriptor would keep it held after the app ends; O_CLOEXEC prevents that.
    m_lockFile = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFile >= 0 && ::flock(m_lockFile, LOCK_EX | LOCK_NB) == 0)
        return Outcome::held;
    // errno is read before close, which may change it.
    const bool heldByAnother = m_lockFile >= 0 && errno == EWOULDBLOCK;
    if (m_lockFile >= 0)
        ::close(m_lockFile);
    m_lockFile = -1;
    if (!heldByAnother) {
        qWarning("quolva: cannot take the instance lock in %s", qPrintable(m_folder));
        return Outcome::unguarded;
    }
    // The connection itself is the message; no bytes are sent.
    QLocalSocket knock;
    knock.connectToServer(wakeSocketPath(m_folder));
    if (knock.waitForConnected(kWakeLimitMs)) {
        knock.disconnectFromServer();
        if (knock.state() != QLocalSocket::UnconnectedState)
            knock.waitForDisconnected(kWakeLimitMs);
    }
    return Outcome::heldElsewhere;
}

void InstanceLock::listenForLaterStarts() {
    // Without the lock the socket may belong to another running app, so it is neither removed nor
    // opened.
    if (m_lockFile < 0 || m_wake.isListening())
        return;
    const QString path = wakeSocketPath(m_folder);
    // Left behind by a run that was killed: the lock says it is ours now.
    QLocalServer::removeServer(path);
    m_wake.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_wake.listen(path)) {
        qWarning("quolva: a later start cannot reach this app: %s", qPrintable(m_wake.errorString()));
        return;
    }
    connect(&m_wake, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_wake.nextPendingConnection()) {
            socket->abort();
            socket->deleteLater();
            Q_EMIT showRequested();
        }
    });
}

} // namespace quolva
