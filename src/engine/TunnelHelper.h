#pragma once

// The privileged tunnel helper (lib/Hollrig/quolva-tun.sh beside the executable), launched as
// root through the app's privileged launcher. The helper is driven only through its standard
// streams, its exit code and SIGTERM: it prints READY once the tunnel stands, writes
// "quolva-tun: <reason>" diagnostics on standard error, and takes the tunnel down when its
// standard input closes.

#include "PrivilegedLauncher.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace quolva {

class TunnelHelper : public QObject {
    Q_OBJECT

public:
    using ExitCallback = std::function<void()>;

    // What tests replace. The app keeps the defaults: pkexec and sudo from the system folders
    // only, the helper beside the executable, and the ownership check of its path.
    struct Seams {
        ToolLookup findPrivilegeTool;
        std::function<std::optional<QString>(const QString& path)> checkOwnership;
        QString scriptPath;
        std::chrono::milliseconds readyTimeout{std::chrono::seconds(180)};
        std::chrono::milliseconds stopTimeout{std::chrono::seconds(8)};
        std::chrono::milliseconds termWait{std::chrono::seconds(5)};
        qint64 appPid = 0; // 0: this process
    };

    // With a launcher of its own (tests), or with the given one.
    explicit TunnelHelper(QObject* parent = nullptr);
    explicit TunnelHelper(PrivilegedLauncher* launcher, QObject* parent = nullptr);
    ~TunnelHelper() override;

    PrivilegedLauncher& launcher() { return *m_launcher; }
    // Also hands the privilege tool lookup to the launcher.
    void setSeams(Seams seams);

    // Stops an earlier helper, then launches one. True when it runs and printed READY; on false,
    // lastError() holds the reason, or none when the user cancelled. onExit is called when the
    // helper ends on its own later.
    QCoro::Task<bool> startTunnelHelper(bool dnsThroughProxy, ExitCallback onExit, int socksPort,
                                        QStringList bypass);
    // Closes the current helper's standard input and waits for it at most 8 s, then sends SIGTERM.
    QCoro::Task<void> stopTunnelHelper();

    std::optional<QString> lastError() const { return m_lastError; }
    bool isRunning() const { return m_current != nullptr; }

    // <directory of the resolved executable>/lib/Hollrig/quolva-tun.sh
    static QString tunnelHelperScriptPath();
    // "up", pid, port, "tunnel"/"bypass", then the bypass entries that are IPv4 literals.
    static QStringList helperArguments(qint64 pid, int socksPort, bool dnsThroughProxy,
                                       const QStringList& bypass);
    // checkRootOwnership for the helper's path, in the helper's words.
    static std::optional<QString> checkRootOwnership(const QString& path);

private:
    LaunchOptions launchOptions() const;
    void watchExit(QProcess* process, ExitCallback onExit);

    PrivilegedLauncher* m_launcher;
    Seams m_seams;
    QPointer<QProcess> m_current;
    std::optional<QString> m_lastError;
};

// The one helper launcher of the app, on the shared privileged launcher, owned by the
// application object. Needs a QCoreApplication.
TunnelHelper* sharedTunnelHelper();

} // namespace quolva
