/*
 * Launches the tunnel script as root through a PrivilegedLauncher, keeps hold of the one running
 * process and takes it down again. A start first stops the earlier helper, then resolves the
 * script, checks its ownership, builds its arguments and waits for the launcher's outcome.
 * m_current is the shared state: it names the process whose end counts as unexpected, so stopping
 * and destruction clear it before they close the helper's input, and watchExit compares against
 * it.
 */
#include "TunnelHelper.h"

#include "ProcessEnding.h"
#include "RootOwnership.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>

namespace quolva {

namespace {

const QString kTagPrefix = QStringLiteral("[quolva-tun] ");
const QString kHelperName = QStringLiteral("RoruZed helper");

} // namespace

TunnelHelper::TunnelHelper(QObject* parent) : TunnelHelper(nullptr, parent) {}

TunnelHelper::TunnelHelper(PrivilegedLauncher* launcher, QObject* parent)
    : QObject(parent), m_launcher(launcher ? launcher : new PrivilegedLauncher(this)) {}

TunnelHelper::~TunnelHelper() {
    if (QProcess* process = m_current.data()) {
        m_current = nullptr;
        // A closed input takes the helper down by itself; a privileged one cannot be killed from here.
        stopByClosingInputNow(process);
    }
}

void TunnelHelper::setSeams(Seams seams) {
    m_seams = std::move(seams);
    // The lookup is read back from m_seams because the parameter has just been moved from.
    m_launcher->setPrivilegeToolLookup(m_seams.findPrivilegeTool);
}

QString TunnelHelper::tunnelHelperScriptPath() {
    // Links are resolved first, so an executable started through a link in another folder still
    // finds the script beside the real file.
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return QFileInfo(exe).absolutePath() + QStringLiteral("/lib/Hollrig/quolva-tun.sh");
}

QStringList TunnelHelper::helperArguments(qint64 pid, int socksPort, bool dnsThroughProxy,
                                          const QStringList& bypass) {
    static const QRegularExpression dotted(
        QStringLiteral("^[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}$"));
    QStringList args{QStringLiteral("up"), QString::number(pid), QString::number(socksPort),
                     dnsThroughProxy ? QStringLiteral("tunnel") : QStringLiteral("bypass")};
    for (const QString& entry : bypass) {
        if (!dotted.match(entry).hasMatch())
            continue;
        // The helper refuses out-of-range, zero-padded and unroutable addresses and would fail the
        // whole launch on one: such an entry is no server address to keep outside the tunnel.
        const QHostAddress address(entry);
        if (address.protocol() != QAbstractSocket::IPv4Protocol || address.toString() != entry)
            continue;
        const quint32 v4 = address.toIPv4Address();
        const quint32 first = v4 >> 24;
        if (first == 0 || first == 127 || first >= 224 || (v4 & 0xFFFFFF00u) == 0xC6120000u)
            continue;
        args << entry;
    }
    return args;
}

std::optional<QString> TunnelHelper::checkRootOwnership(const QString& path) {
    return quolva::checkRootOwnership(path, kHelperName);
}

LaunchOptions TunnelHelper::launchOptions() const {
    LaunchOptions options;
    options.name = kHelperName;
    options.passwordReason =
        m_launcher->text(QStringLiteral("linuxNeedAccessContent"),
                         QStringLiteral("Quolva needs administrator (sudo) permission to set up RoruZed. "
                                        "Please enter your Linux account password to continue."));
    options.isReadyLine = [](const QString& line) { return line.trimmed() == QLatin1String("READY"); };
    options.onErrorLine = [](const QString& line) { qDebug().noquote() << kTagPrefix + line; };
    options.errorLinePrefix = QStringLiteral("quolva-tun: ");
    options.readyLimit = m_seams.readyTimeout;
    options.termWait = m_seams.termWait;
    return options;
}

QCoro::Task<bool> TunnelHelper::startTunnelHelper(bool dnsThroughProxy, ExitCallback onExit, int socksPort,
                                                  QStringList bypass) {
    co_await stopTunnelHelper();
    m_lastError.reset();
    const QString script = m_seams.scriptPath.isEmpty() ? tunnelHelperScriptPath() : m_seams.scriptPath;
    if (!QFileInfo::exists(script)) {
        m_lastError = kHelperName + QStringLiteral(" not found: ") + script;
        co_return false;
    }
    // Run as root only what no one but root can change; the resolved path is what gets run.
    const QString resolved = QFileInfo(script).canonicalFilePath();
    const auto unsafe =
        m_seams.checkOwnership ? m_seams.checkOwnership(resolved) : checkRootOwnership(resolved);
    if (unsafe) {
        m_lastError = *unsafe;
        co_return false;
    }
    const qint64 pid = m_seams.appPid ? m_seams.appPid : QCoreApplication::applicationPid();
    const QStringList arguments = helperArguments(pid, socksPort, dnsThroughProxy, bypass);
    // The launch waits on the user and the child process, and this object may be deleted
    // meanwhile; no member may be touched afterwards until self is checked.
    const QPointer<TunnelHelper> self(this);
    const LaunchOutcome outcome = co_await m_launcher->launchAsRoot(resolved, arguments, launchOptions());
    if (!self)
        co_return false;
    m_lastError = outcome.error;
    if (outcome.result != LaunchResult::ready || !outcome.process)
        co_return false;
    outcome.process->setParent(this);
    m_current = outcome.process.data();
    watchExit(m_current, std::move(onExit));
    co_return true;
}

void TunnelHelper::watchExit(QProcess* process, ExitCallback onExit) {
    connect(process, &QProcess::finished, this, [this, process, onExit = std::move(onExit)] {
        const int code = exitCodeOf(process);
        // Requested and unexpected ends both come through here, so the process is freed in either
        // case. It is still emitting its signal, hence deleteLater.
        process->deleteLater();
        if (m_current != process)
            return; // taken away by stopTunnelHelper
        // Cleared before the callback so that isRunning() is already false when onExit runs.
        m_current = nullptr;
        qDebug().noquote() << kTagPrefix + QStringLiteral("exited unexpectedly (%1)").arg(code);
        if (onExit)
            onExit();
    });
}

QCoro::Task<void> TunnelHelper::stopTunnelHelper() {
    // A QPointer, since the finished handler may free the process during the wait. Clearing
    // m_current makes isRunning() false at once, though the helper may still be winding down.
    QPointer<QProcess> process = m_current;
    m_current = nullptr;
    co_await stopByClosingInput(process, m_seams.stopTimeout, m_seams.termWait);
}

TunnelHelper* sharedTunnelHelper() {
    // The pointer empties itself when the application object deletes the helper, so a later call
    // under a new application makes a fresh one.
    static QPointer<TunnelHelper> shared;
    if (!shared)
        shared = new TunnelHelper(sharedPrivilegedLauncher(), QCoreApplication::instance());
    return shared;
}

} // namespace quolva
