/*
 * Runs a package tool as root through the launcher it is given, then hands over to a detached
 * shell that brings the app back. Processes, lookup and exit are reached through the tools struct,
 * so the install coroutine can run with substitutes for them. Each failed check ends the coroutine
 * early; the restart is reached only after exit code 0.
 */
#include "PackageInstall.h"

#include "UpdateTexts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace quolva {

PackageInstallTools defaultPackageInstallTools() {
    PackageInstallTools tools;
    tools.launcher = sharedPrivilegedLauncher();
    tools.findPackageTool = findSystemExecutable;
    tools.startDetached = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        return process.startDetached();
    };
    tools.exitApp = [] { QCoreApplication::exit(0); };
    tools.processId = QCoreApplication::applicationPid();
    // Links are resolved when the tools are made; canonicalFilePath gives an empty text for a file
    // that does not exist.
    tools.executablePath = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return tools;
}

QString restartScript() {
    // After "-c" and the script, sh takes the next arguments as $0 and $1: here the process id and
    // the executable. "kill -0" sends no signal and only tests whether the process exists, and
    // exec puts the app in the shell's place.
    return QStringLiteral("while kill -0 \"$0\" 2>/dev/null; do sleep 0.2; done; exec \"$1\"");
}

QStringList restartArguments(qint64 processId, const QString& executablePath) {
    return {QStringLiteral("-c"), restartScript(), QString::number(processId), executablePath};
}

QCoro::Task<std::optional<ApiError>> installLinuxPackage(QString file, PackageInstallTools tools) {
    if (!tools.launcher || !tools.launcher->privilegeTool(QStringLiteral("pkexec")))
        co_return updateFailure(QStringLiteral("pkexec not found"));
    const std::optional<QString> apt = tools.findPackageTool(QStringLiteral("apt-get"));
    const std::optional<QString> dpkg = tools.findPackageTool(QStringLiteral("dpkg"));
    QString program;
    QStringList arguments;
    // apt-get comes first because it also fetches missing dependencies, which "dpkg -i" does not.
    // With -y it would refuse an older version unless downgrades are allowed.
    if (apt) {
        program = *apt;
        arguments = {QStringLiteral("install"), QStringLiteral("-y"), QStringLiteral("--allow-downgrades"),
                     file};
    } else if (dpkg) {
        program = *dpkg;
        arguments = {QStringLiteral("-i"), file};
    } else {
        co_return updateFailure(QStringLiteral("apt-get/dpkg not found"));
    }

    // Not limited in time: the prompt and the package tool take as long as they take.
    const QPointer<PrivilegedLauncher> launcher = tools.launcher;
    const RootCommandResult ran = co_await launcher->runAsRoot(program, arguments, SignalWait::noLimit);
    if (ran.error)
        co_return updateFailure(*ran.error);
    // pkexec itself ends with 126 when the prompt is dismissed, so this case must come before the
    // general one.
    if (ran.exitCode == 126)
        co_return updateFailure(QStringLiteral("Cancelled"));
    if (ran.exitCode != 0) {
        const QString standardError = QString::fromUtf8(ran.standardError).trimmed();
        co_return updateFailure(standardError.isEmpty()
                                    ? QStringLiteral("Install failed (%1)").arg(ran.exitCode)
                                    : standardError);
    }
    // The shell must be started while this process still runs; its loop then holds the new start
    // back until the exit is done.
    tools.startDetached(QStringLiteral("/bin/sh"), restartArguments(tools.processId, tools.executablePath));
    tools.exitApp();
    co_return std::nullopt;
}

} // namespace quolva
