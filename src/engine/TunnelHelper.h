#pragma once

// Launches the privileged tunnel helper (lib/Hollrig/quolva-tun.sh beside the executable) as root,
// first through pkexec and, once that is refused or missing, through sudo with the user's
// password, asked in a modal dialog and kept in memory for the rest of the run. The helper is
// driven only through its standard streams, its exit code and SIGTERM: it prints READY once the
// tunnel stands, writes "quolva-tun: <reason>" diagnostics on standard error, and takes the tunnel
// down when its standard input closes.

#include "SudoPasswordPrompt.h"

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

enum class TunnelLaunchResult { ready, cancelled, notAuthorized, failed };

class TunnelHelper : public QObject {
    Q_OBJECT

public:
    using ExitCallback = std::function<void()>;

    // What tests replace. The app keeps the defaults: pkexec and sudo from the system folders
    // only, the helper beside the executable, and the ownership check of its path.
    struct Seams {
        std::function<std::optional<QString>(const QString& name)> findPrivilegeTool;
        std::function<std::optional<QString>(const QString& path)> checkOwnership;
        QString scriptPath;
        std::chrono::milliseconds readyTimeout{std::chrono::seconds(180)};
        std::chrono::milliseconds stopTimeout{std::chrono::seconds(8)};
        std::chrono::milliseconds termWait{std::chrono::seconds(5)};
        qint64 appPid = 0; // 0: this process
    };

    explicit TunnelHelper(QObject* parent = nullptr);
    ~TunnelHelper() override;

    void setPasswordPrompt(SudoPasswordPrompt* prompt) { m_prompt = prompt; }
    void setTextLookup(SudoPasswordDialog::TextLookup texts) { m_texts = std::move(texts); }
    void setSeams(Seams seams);

    // Stops an earlier helper, then launches one. True when it runs and printed READY; on false,
    // lastError() holds the reason, or none when the user cancelled. onExit is called when the
    // helper ends on its own later.
    QCoro::Task<bool> startTunnelHelper(bool dnsThroughProxy, ExitCallback onExit, int socksPort,
                                        QStringList bypass);
    // Closes the current helper's standard input and waits for it at most 8 s, then sends SIGTERM.
    QCoro::Task<void> stopTunnelHelper();

    std::optional<QString> lastError() const { return m_lastError; }
    bool pkexecRefused() const { return m_pkexecRefused; }
    bool isRunning() const { return m_current != nullptr; }
    void forgetSudoPassword();

    // <directory of the resolved executable>/lib/Hollrig/quolva-tun.sh
    static QString tunnelHelperScriptPath();
    // "up", pid, port, "tunnel"/"bypass", then the bypass entries that are IPv4 literals.
    static QStringList helperArguments(qint64 pid, int socksPort, bool dnsThroughProxy,
                                       const QStringList& bypass);
    // None when the file and every folder above it are owned by root and writable by no one else;
    // otherwise what is wrong and how to mend it.
    static std::optional<QString> checkRootOwnership(const QString& path);

    // The steps of a launch.
    QCoro::Task<TunnelLaunchResult> runTunnelHelperWithSudo(QString script, QStringList arguments,
                                                            ExitCallback onExit);
    QCoro::Task<bool> checkSudoPassword(QString sudo, QString password);
    QCoro::Task<std::optional<QString>> askSudoPassword(QString bodyText,
                                                        SudoPasswordDialog::Validator validate);
    QCoro::Task<TunnelLaunchResult> runTunnelHelperProcess(QString program, QStringList arguments,
                                                           ExitCallback onExit,
                                                           std::optional<QString> stdinText = std::nullopt);

private:
    std::optional<QString> privilegeTool(const QString& name) const;
    void watchExit(QProcess* process, ExitCallback onExit);

    Seams m_seams;
    SudoPasswordPrompt* m_prompt = nullptr;
    SudoPasswordDialog::TextLookup m_texts;
    QPointer<QProcess> m_current;
    bool m_pkexecRefused = false;
    std::optional<QString> m_sudoPassword;
    std::optional<QString> m_lastError;
};

// The one helper launcher of the app (its pkexec choice and sudo password are process-wide),
// owned by the application object. Needs a QCoreApplication.
TunnelHelper* sharedTunnelHelper();

} // namespace quolva
