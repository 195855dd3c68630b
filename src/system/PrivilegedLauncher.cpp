#include "PrivilegedLauncher.h"

#include "LaunchWatch.h"
#include "ProcessEnding.h"
#include "ToolRunner.h"

#include <QCoreApplication>
#include <QCoroProcess>
#include <QFileInfo>

#include <exception>

namespace quolva {

namespace {

void writeLine(QProcess* process, const QString& text) {
    QByteArray line = text.toUtf8();
    line.append('\n');
    process->write(line);
    line.fill('\0');
}

} // namespace

PrivilegedLauncher::PrivilegedLauncher(QObject* parent) : QObject(parent) {}

PrivilegedLauncher::~PrivilegedLauncher() {
    forgetSudoPassword();
}

QString PrivilegedLauncher::text(const QString& key, const QString& english) const {
    return m_texts ? m_texts(key, english) : english;
}

std::optional<QString> PrivilegedLauncher::privilegeTool(const QString& name) const {
    if (m_findPrivilegeTool)
        return m_findPrivilegeTool(name);
    return findSystemExecutable(name);
}

void PrivilegedLauncher::forgetSudoPassword() {
    if (m_sudoPassword)
        wipeText(*m_sudoPassword);
    m_sudoPassword.reset();
}

QCoro::Task<LaunchOutcome> PrivilegedLauncher::launchAsRoot(QString program, QStringList arguments,
                                                            LaunchOptions options) {
    LaunchOutcome outcome;
    outcome.result = LaunchResult::notAuthorized;
    if (!m_pkexecRefused) {
        // (Lists are built before a co_await: g++ 12 cannot keep an initializer list across one.)
        if (const auto pkexec = privilegeTool(QStringLiteral("pkexec"))) {
            const QStringList pkexecArguments = QStringList(program) + arguments;
            outcome = co_await launchProcess(*pkexec, pkexecArguments, options);
        }
        if (outcome.result == LaunchResult::notAuthorized) {
            m_pkexecRefused = true;
            outcome.error.reset();
        }
    }
    if (m_pkexecRefused && outcome.result == LaunchResult::notAuthorized)
        outcome = co_await launchWithSudo(program, arguments, options);
    co_return outcome;
}

QCoro::Task<LaunchOutcome> PrivilegedLauncher::launchWithSudo(QString program, QStringList arguments,
                                                              LaunchOptions options) {
    LaunchOutcome outcome;
    const auto sudo = privilegeTool(QStringLiteral("sudo"));
    if (!sudo) {
        outcome.error = QStringLiteral("Neither pkexec nor sudo is available");
        co_return outcome;
    }
    const QString sudoPath = *sudo;
    bool remembered = m_sudoPassword.has_value();
    if (remembered)
        remembered = co_await checkSudoPassword(sudoPath, *m_sudoPassword);
    if (!remembered) {
        forgetSudoPassword();
        QPointer<PrivilegedLauncher> self(this);
        SudoPasswordDialog::Validator validate = [self, sudoPath](QString entered) -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            const bool passed = co_await self->checkSudoPassword(sudoPath, entered);
            co_return passed;
        };
        m_sudoPassword = co_await askSudoPassword(options.passwordReason, validate);
        if (!m_sudoPassword) {
            outcome.result = LaunchResult::cancelled;
            co_return outcome;
        }
    }
    QStringList sudoArguments;
    sudoArguments << QStringLiteral("-S") << QStringLiteral("-p") << QString() << QStringLiteral("--")
                  << program << arguments;
    outcome = co_await launchProcess(sudoPath, sudoArguments, options, m_sudoPassword);
    if (outcome.result == LaunchResult::notAuthorized) {
        // Only pkexec's 127 is a refusal that another way may get past.
        outcome.result = LaunchResult::failed;
        if (!outcome.error)
            outcome.error = QStringLiteral("%1 exited (127)").arg(options.name);
    }
    co_return outcome;
}

QCoro::Task<bool> PrivilegedLauncher::checkSudoPassword(QString sudo, QString password) {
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
    writeLine(&process, password);
    wipeText(password);
    process.closeWriteChannel();
    co_await waitForExit(&process, std::chrono::seconds(30));
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        co_return false;
    }
    co_return exitCodeOf(&process) == 0;
}

QCoro::Task<std::optional<QString>>
PrivilegedLauncher::askSudoPassword(QString bodyText, SudoPasswordDialog::Validator validate) {
    if (!m_prompt)
        co_return std::nullopt;
    QPointer<SudoPasswordDialog> dialog =
        new SudoPasswordDialog(bodyText, std::move(validate), m_texts, this);
    if (!m_prompt->present(dialog)) {
        delete dialog.data();
        co_return std::nullopt;
    }
    if (dialog && dialog->isOpen()) {
        SignalWait closed(dialog.data(), &SudoPasswordDialog::closed);
        co_await closed;
    }
    if (!dialog)
        co_return std::nullopt;
    std::optional<QString> result = dialog->result();
    dialog->deleteLater();
    co_return result;
}

QCoro::Task<LaunchOutcome> PrivilegedLauncher::launchProcess(QString program, QStringList arguments,
                                                             LaunchOptions options,
                                                             std::optional<QString> stdinText) {
    LaunchOutcome outcome;
    if (!QFileInfo(program).isExecutable()) {
        // Said at once: a start that cannot happen is otherwise only noticed at the time limit.
        outcome.error = QStringLiteral("Cannot start %1: no program at ").arg(options.name) + program;
        co_return outcome;
    }
    QPointer<QProcess> process = new QProcess(this);
    auto* watch = new LaunchWatch(process, options.readyLimit, options.isReadyLine, options.onErrorLine);
    auto coProcess = qCoro(process.data());
    const bool started =
        co_await coProcess.start(program, arguments, QIODevice::ReadWrite, std::chrono::seconds(10));
    if (!process)
        co_return outcome;
    if (!started) {
        outcome.error = QStringLiteral("Cannot start %1: ").arg(options.name) + process->errorString();
        process->deleteLater();
        co_return outcome;
    }
    // sudo reads the password; the program then waits on the open stream.
    if (stdinText)
        writeLine(process, *stdinText);
    bool ready = watch->ready();
    if (!watch->decided()) {
        SignalWait decision(watch, &LaunchWatch::decision);
        co_await decision;
        ready = process && watch->ready();
    }
    if (!process)
        co_return outcome;

    if (ready) {
        outcome.result = LaunchResult::ready;
        outcome.process = process;
        co_return outcome;
    }

    // A program that comes up after all finds its input closed and takes itself down.
    process->closeWriteChannel();
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        co_await waitForExit(process, options.termWait);
    }
    if (!process)
        co_return outcome;
    const int code = exitCodeOf(process);
    const std::optional<QString> lastLine = watch->lastErrorLine();
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
    } else {
        process->kill();
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
    }
    if (code == 126) {
        outcome.result = LaunchResult::cancelled;
        co_return outcome;
    }
    QString reason;
    if (lastLine) {
        reason = *lastLine;
        if (!options.errorLinePrefix.isEmpty()) {
            const qsizetype at = reason.indexOf(options.errorLinePrefix);
            if (at >= 0)
                reason.remove(at, options.errorLinePrefix.size());
        }
    } else {
        reason = QStringLiteral("%1 exited (%2)").arg(options.name).arg(code);
    }
    outcome.error = reason;
    // Through pkexec this means refused and sudo comes next.
    outcome.result = code == 127 ? LaunchResult::notAuthorized : LaunchResult::failed;
    co_return outcome;
}

QCoro::Task<RootCommandResult> PrivilegedLauncher::runAsRoot(QString program, QStringList arguments,
                                                             std::chrono::milliseconds limit) {
    RootCommandResult result;
    const auto pkexec = privilegeTool(QStringLiteral("pkexec"));
    if (!pkexec) {
        result.error = QStringLiteral("pkexec not found");
        co_return result;
    }
    const QStringList pkexecArguments = QStringList(program) + arguments;
    try {
        const ToolResult ran = co_await runTool(*pkexec, pkexecArguments, limit);
        result.exitCode = ran.exitCode;
        result.standardOutput = ran.standardOutput;
        result.standardError = ran.standardError;
    } catch (const std::exception& error) {
        result.error = QString::fromUtf8(error.what());
    }
    co_return result;
}

PrivilegedLauncher* sharedPrivilegedLauncher() {
    static QPointer<PrivilegedLauncher> shared;
    if (!shared)
        shared = new PrivilegedLauncher(QCoreApplication::instance());
    return shared;
}

} // namespace quolva
