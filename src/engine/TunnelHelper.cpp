#include "TunnelHelper.h"

#include "ExecutableLookup.h"
#include "SignalWait.h"

#include <QCoreApplication>
#include <QCoroProcess>
#include <QDebug>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <sys/stat.h>


namespace quolva {

namespace {

const QString kTagPrefix = QStringLiteral("[quolva-tun] ");

// Waits for a process to end, at most `limit`; true when it has ended.
QCoro::Task<bool> waitForExit(QPointer<QProcess> process, std::chrono::milliseconds limit) {
    if (!process || process->state() == QProcess::NotRunning)
        co_return true;
    SignalWait finished(process.data(), &QProcess::finished, limit);
    co_await finished;
    co_return !process || process->state() == QProcess::NotRunning;
}

int exitCodeOf(const QProcess* process) {
    if (!process || process->state() != QProcess::NotRunning || process->exitStatus() != QProcess::NormalExit)
        return -1;
    return process->exitCode();
}

// Splits a stream into lines; malformed UTF-8 is replaced, never fatal.
class LineSplitter {
public:
    QStringList feed(const QByteArray& bytes) {
        m_pending += bytes;
        QStringList lines;
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            lines << QString::fromUtf8(line);
        }
        return lines;
    }
    QStringList finish() {
        QStringList lines;
        if (!m_pending.isEmpty())
            lines << QString::fromUtf8(m_pending);
        m_pending.clear();
        return lines;
    }

private:
    QByteArray m_pending;
};

} // namespace

// Watches one launched helper: its output lines, its exit and the time limit. Whichever of READY,
// exit or the limit comes first decides; later events are ignored. Keeps logging standard error
// for as long as the process lives.
class HelperWatch : public QObject {
    Q_OBJECT
public:
    HelperWatch(QProcess* process, std::chrono::milliseconds limit) : QObject(process), m_process(process) {
        connect(process, &QProcess::readyReadStandardOutput, this, &HelperWatch::readOut);
        connect(process, &QProcess::readyReadStandardError, this, &HelperWatch::readErr);
        connect(process, &QProcess::finished, this, [this] {
            readOut();
            readErr();
            handleOut(m_out.finish());
            handleErr(m_err.finish());
            decide(false);
        });
        connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                decide(false);
        });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { decide(false); });
        m_timer.start(limit);
    }

    bool decided() const { return m_decided; }
    bool ready() const { return m_ready; }
    std::optional<QString> lastErrorLine() const { return m_lastErr; }

Q_SIGNALS:
    void decision(bool ready);

private:
    void readOut() { handleOut(m_out.feed(m_process->readAllStandardOutput())); }
    void readErr() { handleErr(m_err.feed(m_process->readAllStandardError())); }
    void handleOut(const QStringList& lines) {
        for (const QString& line : lines)
            if (line.trimmed() == QLatin1String("READY"))
                decide(true);
    }
    void handleErr(const QStringList& lines) {
        for (const QString& line : lines) {
            qDebug().noquote() << kTagPrefix + line;
            if (!line.trimmed().isEmpty())
                m_lastErr = line;
        }
    }
    void decide(bool ready) {
        if (m_decided)
            return;
        m_decided = true;
        m_ready = ready;
        m_timer.stop();
        Q_EMIT decision(ready);
    }

    QProcess* m_process;
    LineSplitter m_out, m_err;
    QTimer m_timer;
    bool m_decided = false;
    bool m_ready = false;
    std::optional<QString> m_lastErr;
};

TunnelHelper::TunnelHelper(QObject* parent) : QObject(parent) {}

TunnelHelper::~TunnelHelper() {
    forgetSudoPassword();
    if (QProcess* process = m_current.data()) {
        m_current = nullptr;
        // A closed input takes the helper down by itself; a privileged one cannot be killed from here.
        process->closeWriteChannel();
        if (!process->waitForFinished(2000)) {
            process->terminate();
            process->waitForFinished(1000);
        }
    }
}

void TunnelHelper::setSeams(Seams seams) {
    m_seams = std::move(seams);
}

void TunnelHelper::forgetSudoPassword() {
    if (m_sudoPassword)
        wipeText(*m_sudoPassword);
    m_sudoPassword.reset();
}

QString TunnelHelper::tunnelHelperScriptPath() {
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
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return QStringLiteral("RoruZed helper not found: ") + path;
    QString current = resolved;
    for (;;) {
        struct stat st {};
        if (::stat(QFile::encodeName(current).constData(), &st) != 0)
            return QStringLiteral("Cannot check the RoruZed helper's folder: ") + current;
        if (st.st_uid != 0)
            return QStringLiteral("RoruZed helper is not safe to run as root: %1 is not owned by root "
                                  "(make it owned by root: chown root %1)")
                .arg(current);
        if (st.st_mode & (S_IWGRP | S_IWOTH))
            return QStringLiteral("RoruZed helper is not safe to run as root: %1 is writable by group or "
                                  "others (remove that permission: chmod go-w %1)")
                .arg(current);
        if (current == QLatin1String("/"))
            return std::nullopt;
        current = QFileInfo(current).absolutePath();
    }
}

std::optional<QString> TunnelHelper::privilegeTool(const QString& name) const {
    if (m_seams.findPrivilegeTool)
        return m_seams.findPrivilegeTool(name);
    return findSystemExecutable(name);
}

QCoro::Task<bool> TunnelHelper::startTunnelHelper(bool dnsThroughProxy, ExitCallback onExit, int socksPort,
                                                  QStringList bypass) {
    co_await stopTunnelHelper();
    m_lastError.reset();
    const QString script = m_seams.scriptPath.isEmpty() ? tunnelHelperScriptPath() : m_seams.scriptPath;
    if (!QFileInfo::exists(script)) {
        m_lastError = QStringLiteral("RoruZed helper not found: ") + script;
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

    TunnelLaunchResult result = TunnelLaunchResult::notAuthorized;
    if (!m_pkexecRefused) {
        // (Lists are built before a co_await: g++ 12 cannot keep an initializer list across one.)
        if (const auto pkexec = privilegeTool(QStringLiteral("pkexec"))) {
            const QStringList pkexecArguments = QStringList(resolved) + arguments;
            result = co_await runTunnelHelperProcess(*pkexec, pkexecArguments, onExit);
        }
        if (result == TunnelLaunchResult::notAuthorized) {
            m_pkexecRefused = true;
            m_lastError.reset();
        }
    }
    if (m_pkexecRefused && result == TunnelLaunchResult::notAuthorized)
        result = co_await runTunnelHelperWithSudo(resolved, arguments, onExit);
    co_return result == TunnelLaunchResult::ready;
}

QCoro::Task<TunnelLaunchResult> TunnelHelper::runTunnelHelperWithSudo(QString script, QStringList arguments,
                                                                      ExitCallback onExit) {
    const auto sudo = privilegeTool(QStringLiteral("sudo"));
    if (!sudo) {
        m_lastError = QStringLiteral("Neither pkexec nor sudo is available");
        co_return TunnelLaunchResult::failed;
    }
    const QString sudoPath = *sudo;
    bool remembered = m_sudoPassword.has_value();
    if (remembered)
        remembered = co_await checkSudoPassword(sudoPath, *m_sudoPassword);
    if (!remembered) {
        forgetSudoPassword();
        const QString english =
            QStringLiteral("Quolva needs administrator (sudo) permission to set up RoruZed. "
                           "Please enter your Linux account password to continue.");
        const QString bodyText =
            m_texts ? m_texts(QStringLiteral("linuxNeedAccessContent"), english) : english;
        QPointer<TunnelHelper> self(this);
        SudoPasswordDialog::Validator validate = [self, sudoPath](QString entered) -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            co_return co_await self->checkSudoPassword(sudoPath, entered);
        };
        m_sudoPassword = co_await askSudoPassword(bodyText, validate);
        if (!m_sudoPassword)
            co_return TunnelLaunchResult::cancelled;
    }
    m_lastError.reset();
    QStringList sudoArguments;
    sudoArguments << QStringLiteral("-S") << QStringLiteral("-p") << QString() << QStringLiteral("--")
                  << script << arguments;
    const auto result = co_await runTunnelHelperProcess(sudoPath, sudoArguments, onExit, m_sudoPassword);
    if (result == TunnelLaunchResult::notAuthorized) {
        if (!m_lastError)
            m_lastError = QStringLiteral("RoruZed helper exited (127)");
        co_return TunnelLaunchResult::failed;
    }
    co_return result;
}

QCoro::Task<bool> TunnelHelper::checkSudoPassword(QString sudo, QString password) {
    QProcess process;
    QStringList checkArguments;
    checkArguments << QStringLiteral("-S") << QStringLiteral("-k") << QStringLiteral("-p") << QString()
                   << QStringLiteral("-v");
    auto coProcess = qCoro(process);
    const bool started = co_await coProcess.start(sudo, checkArguments);
    if (!started) {
        wipeText(password);
        co_return false;
    }
    QByteArray line = password.toUtf8();
    wipeText(password);
    line.append('\n');
    process.write(line);
    line.fill('\0');
    process.closeWriteChannel();
    co_await waitForExit(&process, std::chrono::seconds(30));
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        co_return false;
    }
    co_return process.exitStatus() == QProcess::NormalExit&& process.exitCode() == 0;
}

QCoro::Task<std::optional<QString>> TunnelHelper::askSudoPassword(QString bodyText,
                                                                  SudoPasswordDialog::Validator validate) {
    if (!m_prompt)
        co_return std::nullopt;
    QPointer<SudoPasswordDialog> dialog =
        new SudoPasswordDialog(bodyText, std::move(validate), m_texts, this);
    if (!m_prompt->present(dialog)) {
        delete dialog.data();
        co_return std::nullopt;
    }
    if (dialog && dialog->isOpen()) {
        SignalWait closed(dialog.data(), &SudoPasswordDialog::closed, SignalWait::noLimit);
        co_await closed;
    }
    if (!dialog)
        co_return std::nullopt;
    std::optional<QString> result = dialog->result();
    dialog->deleteLater();
    co_return result;
}

QCoro::Task<TunnelLaunchResult> TunnelHelper::runTunnelHelperProcess(QString program, QStringList arguments,
                                                                     ExitCallback onExit,
                                                                     std::optional<QString> stdinText) {
    if (!QFileInfo(program).isExecutable()) {
        // Said at once: a start that cannot happen is otherwise only noticed at the time limit.
        m_lastError = QStringLiteral("Cannot start RoruZed helper: no program at ") + program;
        co_return TunnelLaunchResult::failed;
    }
    QPointer<QProcess> process = new QProcess(this);
    auto* watch = new HelperWatch(process, m_seams.readyTimeout);
    auto coProcess = qCoro(process.data());
    const bool started =
        co_await coProcess.start(program, arguments, QIODevice::ReadWrite, std::chrono::seconds(10));
    if (!process)
        co_return TunnelLaunchResult::failed;
    if (!started) {
        m_lastError = QStringLiteral("Cannot start RoruZed helper: ") + process->errorString();
        process->deleteLater();
        co_return TunnelLaunchResult::failed;
    }
    if (stdinText) {
        // sudo reads the password; the helper then waits on the open stream.
        QByteArray line = stdinText->toUtf8();
        line.append('\n');
        process->write(line);
        line.fill('\0');
    }
    bool ready = watch->ready();
    if (!watch->decided()) {
        SignalWait decision(watch, &HelperWatch::decision, SignalWait::noLimit);
        co_await decision;
        ready = process && watch->ready();
    }
    if (!process)
        co_return TunnelLaunchResult::failed;

    if (ready) {
        m_current = process.data();
        watchExit(process, std::move(onExit));
        co_return TunnelLaunchResult::ready;
    }

    // A helper that comes up after all finds its input closed and takes itself down.
    process->closeWriteChannel();
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        co_await waitForExit(process, m_seams.termWait);
    }
    if (!process)
        co_return TunnelLaunchResult::failed;
    const int code = exitCodeOf(process);
    const std::optional<QString> lastLine = watch->lastErrorLine();
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
    } else {
        process->kill();
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
    }
    if (code == 126)
        co_return TunnelLaunchResult::cancelled;
    QString reason;
    if (lastLine) {
        reason = *lastLine;
        const qsizetype at = reason.indexOf(QLatin1String("quolva-tun: "));
        if (at >= 0)
            reason.remove(at, 12);
    } else {
        reason = QStringLiteral("RoruZed helper exited (%1)").arg(code);
    }
    if (code == 127) {
        // Through pkexec this means refused and sudo comes next; only the sudo path shows it.
        m_lastError = reason;
        co_return TunnelLaunchResult::notAuthorized;
    }
    m_lastError = reason;
    co_return TunnelLaunchResult::failed;
}

void TunnelHelper::watchExit(QProcess* process, ExitCallback onExit) {
    connect(process, &QProcess::finished, this, [this, process, onExit = std::move(onExit)] {
        const int code = exitCodeOf(process);
        process->deleteLater();
        if (m_current != process)
            return; // taken away by stopTunnelHelper
        m_current = nullptr;
        qDebug().noquote() << kTagPrefix + QStringLiteral("exited unexpectedly (%1)").arg(code);
        if (onExit)
            onExit();
    });
}

QCoro::Task<void> TunnelHelper::stopTunnelHelper() {
    QPointer<QProcess> process = m_current;
    m_current = nullptr;
    if (!process)
        co_return;
    process->closeWriteChannel();
    if (process->state() != QProcess::NotRunning)
        co_await waitForExit(process, m_seams.stopTimeout);
    if (process && process->state() != QProcess::NotRunning) {
        process->terminate();
        // Signalled is enough for the caller; make sure the process object does not outlive it.
        QTimer::singleShot(m_seams.termWait, process, [process] {
            if (process && process->state() != QProcess::NotRunning)
                process->kill();
        });
    }
}

TunnelHelper* sharedTunnelHelper() {
    static QPointer<TunnelHelper> shared;
    if (!shared)
        shared = new TunnelHelper(QCoreApplication::instance());
    return shared;
}

} // namespace quolva

#include "TunnelHelper.moc"
