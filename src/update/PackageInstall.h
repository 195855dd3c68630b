#pragma once

// Installing the downloaded package as root and restarting the app: pkexec with apt-get (or
// dpkg), each found in the system folders only; then a detached shell that waits for this
// process to end and starts the executable at the same path, now the new version.

#include "ApiClient.h"
#include "ExecutableLookup.h"
#include "PrivilegedLauncher.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace quolva {

struct PackageInstallTools {
    // Runs pkexec with its program and arguments; pkexec comes from the launcher's lookup.
    PrivilegedLauncher* launcher = nullptr;
    // Where apt-get and dpkg are found.
    ToolLookup findPackageTool;
    // Starts a program detached from this process (no standard streams, outliving it).
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    // Ends this process with code 0.
    std::function<void()> exitApp;
    qint64 processId = 0;
    QString executablePath; // resolved
};

// The launcher shared by the app, the system folders, a real detached start and exit.
PackageInstallTools defaultPackageInstallTools();

// The restart: the shell script and its arguments (this process's id and executable).
QString restartScript();
QStringList restartArguments(qint64 processId, const QString& executablePath);

// Installs `file`; on success starts the restart and exits, and the task never returns a
// value that matters. The failure: "pkexec not found", "apt-get/dpkg not found", "Cancelled"
// (the prompt dismissed), the tool's standard error, or "Install failed (code)".
QCoro::Task<std::optional<ApiError>> installLinuxPackage(QString file, PackageInstallTools tools);

} // namespace quolva
