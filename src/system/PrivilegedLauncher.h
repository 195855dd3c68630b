#pragma once

// Runs programs as root for an ordinary user's app: first through pkexec (the desktop's
// authorisation prompt) and, once that is refused or missing, through sudo with the user's
// password, asked in a modal dialog and kept in memory for the rest of the run. Two kinds of run:
//
// - a long-running program (launchAsRoot): it says on standard output when it stands, is driven
//   through its standard input afterwards and stopped by closing it (stopByClosingInput);
// - a one-shot command (runAsRoot, pkexec only): waited for, with its exit code and output.
//
// pkexec and sudo come from the system folders only; tests put a lookup of their own in place.

#include "ExecutableLookup.h"
#include "SignalWait.h"
#include "SudoPasswordPrompt.h"

#include <QByteArray>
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

// ready: the program said it stands; cancelled: the user dismissed the prompt or the password
// dialog; notAuthorized: pkexec refused (exit code 127); failed: anything else.
enum class LaunchResult { ready, cancelled, notAuthorized, failed };

// How a long-running program is launched and told ready.
struct LaunchOptions {
    // How the failure texts name the program ("RoruZed helper").
    QString name;
    // The password dialog's body: why the password is needed.
    QString passwordReason;
    // The standard-output line that says the program stands.
    std::function<bool(const QString& line)> isReadyLine;
    // Every standard-error line, for as long as the program lives.
    std::function<void(const QString& line)> onErrorLine;
    // Taken once off the last standard-error line when it becomes the failure's reason.
    QString errorLinePrefix;
    std::chrono::milliseconds readyLimit{std::chrono::seconds(180)};
    // After SIGTERM to a program that failed to come up, how long to wait for its exit code.
    std::chrono::milliseconds termWait{std::chrono::seconds(5)};
};

struct LaunchOutcome {
    LaunchResult result = LaunchResult::failed;
    // Why it failed (failed, notAuthorized); none when ready or cancelled.
    std::optional<QString> error;
    // Once ready: the running program (pkexec or sudo in front of it), a child of the launcher
    // until the caller takes it.
    QPointer<QProcess> process;
};

struct RootCommandResult {
    // Set when the command did not run: "pkexec not found", or why pkexec could not start.
    std::optional<QString> error;
    // 126: the user dismissed the prompt; -1: crashed, or ended at the time limit.
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

class PrivilegedLauncher : public QObject {
    Q_OBJECT

public:
    explicit PrivilegedLauncher(QObject* parent = nullptr);
    ~PrivilegedLauncher() override;

    void setPasswordPrompt(SudoPasswordPrompt* prompt) { m_prompt = prompt; }
    void setTextLookup(SudoPasswordDialog::TextLookup texts) { m_texts = std::move(texts); }
    // The text of a key in the current language; the English text without a lookup.
    QString text(const QString& key, const QString& english) const;
    // Tests: where pkexec and sudo are found. Empty: the system folders (findSystemExecutable).
    void setPrivilegeToolLookup(ToolLookup lookup) { m_findPrivilegeTool = std::move(lookup); }
    std::optional<QString> privilegeTool(const QString& name) const;

    bool pkexecRefused() const { return m_pkexecRefused; }
    bool holdsSudoPassword() const { return m_sudoPassword.has_value(); }
    void forgetSudoPassword();

    // Launches `program` (a resolved path) with its arguments as root and waits until it is ready,
    // has ended or the ready limit has passed: through pkexec unless it was refused before (a
    // refusal, or a missing pkexec, is remembered), then through sudo.
    QCoro::Task<LaunchOutcome> launchAsRoot(QString program, QStringList arguments, LaunchOptions options);
    // The sudo step: the remembered password when it still passes, else the dialog; then
    // sudo -S -p "" -- program arguments, the password on standard input.
    QCoro::Task<LaunchOutcome> launchWithSudo(QString program, QStringList arguments, LaunchOptions options);
    // One launch of `program` (pkexec or sudo) with piped standard streams; stdinText and a line
    // end are written first and the stream is left open. A program that does not come up gets its
    // input closed, then SIGTERM; its exit code 126 is a cancel, 127 a refusal.
    QCoro::Task<LaunchOutcome> launchProcess(QString program, QStringList arguments, LaunchOptions options,
                                             std::optional<QString> stdinText = std::nullopt);
    // sudo -S -k -p "" -v with the password on standard input; true when it exits with 0.
    QCoro::Task<bool> checkSudoPassword(QString sudo, QString password);
    // The password dialog through the prompt; none when cancelled or without a prompt.
    QCoro::Task<std::optional<QString>> askSudoPassword(QString bodyText,
                                                        SudoPasswordDialog::Validator validate);

    // pkexec program arguments, waited for at most `limit` (negative: no limit), its output kept.
    QCoro::Task<RootCommandResult> runAsRoot(QString program, QStringList arguments,
                                             std::chrono::milliseconds limit = SignalWait::noLimit);

private:
    ToolLookup m_findPrivilegeTool;
    SudoPasswordPrompt* m_prompt = nullptr;
    SudoPasswordDialog::TextLookup m_texts;
    bool m_pkexecRefused = false;
    std::optional<QString> m_sudoPassword;
};

// The app's one launcher (its pkexec choice and sudo password are process-wide), owned by the
// application object. Needs a QCoreApplication.
PrivilegedLauncher* sharedPrivilegedLauncher();

} // namespace quolva
