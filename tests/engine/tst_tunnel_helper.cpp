// The tunnel helper launcher against fake pkexec and sudo scripts and small fake helpers: which
// path it takes, what it asks, what it reports, and how it stops a helper.

#include "ExecutableLookup.h"
#include "SudoPasswordPrompt.h"
#include "TunnelHelper.h"
#include "support/FakeTools.h"
#include "support/TaskWait.h"
#include "support/TestFiles.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>

using namespace quolva;
using namespace std::chrono_literals;

namespace {

template <typename T> T runTask(QCoro::Task<T>&& task) {
    return test::waitForTask(std::move(task), 20000);
}

void runVoid(QCoro::Task<void>&& task) {
    test::waitForTask(std::move(task), 20000);
}

// Types the scripted answers one after another: the next one each time the dialog shows an
// error, Cancel when they run out.
class ScriptedPrompt : public SudoPasswordPrompt {
public:
    // Used up from the front, one per try. An empty list makes the next try a cancel, so a test
    // that allows too few answers ends instead of hanging.
    QStringList answers;
    // Counts dialogs, not tries: a wrong password followed by a right one in the same dialog still
    // counts as 1.
    int presented = 0;
    QStringList errorsSeen;

    // The dialog is the context of the connection and of the timers, so nothing scripted runs
    // after it is destroyed.
    bool present(SudoPasswordDialog* dialog) override {
        ++presented;
        QObject::connect(dialog, &SudoPasswordDialog::errorTextChanged, dialog, [this, dialog] {
            // The signal also fires when typing clears the error. Without this test, the setText
            // of the next answer would itself trigger another answer.
            if (!dialog->errorText().isEmpty()) {
                errorsSeen << dialog->errorText();
                // Deferred to the event loop, so the dialog finishes reporting its error before
                // new text and a new submit reach it.
                QTimer::singleShot(0, dialog, [this, dialog] { answer(dialog); });
            }
        });
        QTimer::singleShot(0, dialog, [this, dialog] { answer(dialog); });
        return true;
    }

private:
    void answer(SudoPasswordDialog* dialog) {
        // The dialog may have closed between the queuing of this call and its turn.
        if (!dialog->isOpen())
            return;
        if (answers.isEmpty()) {
            dialog->cancel();
            return;
        }
        // The text has to be set first, as submit does nothing on an empty field.
        dialog->setText(answers.takeFirst());
        dialog->submit();
    }
};

} // namespace

// The helpers are small shell scripts written into m_dir, and pkexec and sudo are fakes that log
// their calls. Tests steer the fakes through environment variables and judge by that log, by the
// files the scripts leave and by lastError.
class TunnelHelperTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_log;
    QString m_fakeTools;

    // Before its body runs, each script writes its arguments and its process id next to itself:
    // "ready.sh" leaves "ready.sh.args" and "ready.sh.pid". The id is that of the shell, which
    // stays the same if the body ends in exec.
    QString writeHelper(const QString& name, const QString& body) {
        const QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$*\" >\"" +
                                  m_dir.filePath(name + ".args").toUtf8() + "\"\n" + "echo $$ >\"" +
                                  m_dir.filePath(name + ".pid").toUtf8() + "\"\n" + body.toUtf8();
        return test::writeTestFile(m_dir, name, script, true);
    }

    // Replaces what depends on the machine: the tools come from the fakes' folder, the ownership
    // check passes and the waits are short. A test that needs another value changes the returned
    // copy before it calls setSeams.
    TunnelHelper::Seams seams(const QString& script) {
        TunnelHelper::Seams s;
        const QString tools = m_fakeTools;
        s.findPrivilegeTool = [tools](const QString& name) -> std::optional<QString> {
            // Read at each lookup, so a test can hide a tool after the seams are set: "pkexec" is
            // hidden by TEST_NO_PKEXEC.
            if (qEnvironmentVariableIsSet(qPrintable(QStringLiteral("TEST_NO_") + name.toUpper())))
                return std::nullopt;
            return tools + QLatin1Char('/') + name;
        };
        // nullopt means that no problem was found. The scripts lie in a temporary folder of the
        // test's own user, which the real check would refuse unless that user is root.
        s.checkOwnership = [](const QString&) -> std::optional<QString> { return std::nullopt; };
        s.scriptPath = script;
        s.readyTimeout = 3s;
        s.stopTimeout = 2s;
        s.termWait = 2s;
        return s;
    }

    QStringList logLines() { return test::fakeToolLog(m_log); }
    // The tab after the name makes the whole tool name count, not a mere beginning of it. With
    // contains left empty, each call of that tool is counted.
    int count(const QString& tool, const QString& contains = {}) {
        int n = 0;
        for (const QString& line : logLines())
            if (line.startsWith(tool + QLatin1Char('\t')) && line.contains(contains))
                ++n;
        return n;
    }
    // A file that is missing gives an empty string, the same as an empty one; trimming removes the
    // newline that the script's output ends in.
    QString readFile(const QString& name) {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }
    // Signal 0 delivers nothing and just asks whether the process exists. The empty check matters:
    // an empty id would convert to 0, which means the caller's own process group, and kill would
    // report success.
    static bool alive(const QString& pid) { return !pid.isEmpty() && ::kill(pid.toInt(), 0) == 0; }

    // Ready with blanks around the word; stops when its input closes and says so in a file.
    QString readyHelper() {
        // The read loop ends when standard input reaches its end. The file written after it proves
        // that the script left by itself, since a shell ended by a signal would not get that far.
        return writeHelper(QStringLiteral("ready.sh"),
                           QStringLiteral("printf '  READY \\t\\n'\nwhile read -r line; do :; done\n"
                                          "echo closed >\"%1\"\n")
                               .arg(m_dir.filePath(QStringLiteral("ready.closed"))));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_fakeTools = test::fakeToolsFolder();
        // Checked up front, so missing or non-executable fakes show here and not as puzzling
        // failures in later tests.
        QVERIFY(QFileInfo(m_fakeTools + QStringLiteral("/pkexec")).isExecutable());
        m_log = m_dir.filePath(QStringLiteral("tools.log"));
        test::logFakeToolsTo(m_log);
        qputenv("QUOLVA_FAKE_SUDO_PASSWORD", "hunter2");
    }

    // The fakes take their orders from the environment, which outlives a test, so each one starts
    // with no forced exit code, both tools present, an empty log and the first password.
    void init() {
        QFile::remove(m_log);
        qunsetenv("QUOLVA_FAKE_PKEXEC_EXIT");
        qunsetenv("QUOLVA_FAKE_SUDO_EXIT");
        qunsetenv("TEST_NO_PKEXEC");
        qunsetenv("TEST_NO_SUDO");
        qputenv("QUOLVA_FAKE_SUDO_PASSWORD", "hunter2");
    }

    void helperArguments_data() {
        QTest::addColumn<bool>("dns");
        QTest::addColumn<QStringList>("bypass");
        QTest::addColumn<QStringList>("passed");
        QTest::newRow("tunnel, order kept") << true << QStringList{"203.0.113.7", "198.51.100.1"}
                                            << QStringList{"203.0.113.7", "198.51.100.1"};
        // One address is left of five. A host name, an IPv6 address, an empty string and an
        // address with a leading blank are all dropped, not repaired.
        QTest::newRow("bypass, names and IPv6 dropped")
            << false << QStringList{"vps.example.com", "2001:db8::1", "203.0.113.7", "", " 203.0.113.8"}
            << QStringList{"203.0.113.7"};
        QTest::newRow("out of range, padded, unroutable dropped")
            << true << QStringList{"999.1.1.1", "010.0.0.1",  "127.0.0.1", "0.1.2.3",
                                   "224.0.0.1", "198.18.0.2", "192.0.2.9"}
            << QStringList{"192.0.2.9"};
    }
    void helperArguments() {
        QFETCH(bool, dns);
        QFETCH(QStringList, bypass);
        QFETCH(QStringList, passed);
        const QStringList args = TunnelHelper::helperArguments(4242, 10809, dns, bypass);
        // The first four arguments have fixed places: the command, the process id, the SOCKS port
        // and the DNS mode. The addresses follow from the fifth on.
        QCOMPARE(args.mid(0, 4), (QStringList{"up", "4242", "10809", dns ? "tunnel" : "bypass"}));
        QCOMPARE(args.mid(4), passed);
    }

    // pkexec and sudo come from the system folders only; a planted one on PATH is not taken.
    void privilegeToolsIgnorePath() {
        const QString planted = m_dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(planted);
        QFile::copy(m_fakeTools + QStringLiteral("/sudo"), planted + QStringLiteral("/sudo"));
        QFile::copy(m_fakeTools + QStringLiteral("/sudo"), planted + QStringLiteral("/quolva-test-tool"));
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", planted.toUtf8() + ":" + oldPath);
        // The control for this test: the general lookup does find the planted tool, so a miss
        // below is due to the system lookup and not to a plant that failed.
        const auto general = findExecutable(QStringLiteral("quolva-test-tool"));
        const auto sudo = findSystemExecutable(QStringLiteral("sudo"));
        const auto planted2 = findSystemExecutable(QStringLiteral("quolva-test-tool"));
        // Restored before the first comparison, because a failed check returns at once and would
        // leave the planted folder on PATH.
        qputenv("PATH", oldPath);
        QCOMPARE(general, std::optional<QString>(planted + QStringLiteral("/quolva-test-tool")));
        QVERIFY(!planted2);
        // The machine may have no sudo at all, in which case there is no path to compare.
        if (sudo)
            QVERIFY(!sudo->startsWith(planted));
        // A name with path parts is refused, so it cannot climb out of a system folder.
        QVERIFY(!findSystemExecutable(QStringLiteral("../bin/sh")));
    }

    void ownershipCheck() {
        // A folder that group or others can write is refused, and the message names it.
        QTemporaryDir base(QCoreApplication::applicationDirPath() + QStringLiteral("/ownership-XXXXXX"));
        QVERIFY(base.isValid());
        const QString script = base.filePath(QStringLiteral("quolva-tun.sh"));
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        ::chmod(QFile::encodeName(script).constData(), 0755);
        ::chmod(QFile::encodeName(base.path()).constData(), 0775);
        auto problem = TunnelHelper::checkRootOwnership(script);
        QVERIFY(problem);
        // The message depends on who runs the test. As root the files have the right owner, so the
        // writable folder is what is reported; for another user the ownership complaint comes
        // instead.
        if (::geteuid() == 0) {
            QVERIFY2(problem->contains(base.path()) && problem->contains(QLatin1String("chmod go-w")),
                     qPrintable(*problem));
        } else {
            QVERIFY2(problem->contains(QLatin1String("not owned by root")), qPrintable(*problem));
        }
        ::chmod(QFile::encodeName(script).constData(), 0777);
        ::chmod(QFile::encodeName(base.path()).constData(), 0755);
        // Now the folder is closed and the script itself is writable by everyone, so the message
        // has to name the script.
        problem = TunnelHelper::checkRootOwnership(script);
        QVERIFY(problem && problem->contains(script));

        // A clean chain passes, where the machine's own folders allow it.
        ::chmod(QFile::encodeName(script).constData(), 0755);
        // The folder is checked without the script first. If it or one of its parents is refused,
        // the script below it cannot pass either, and that says nothing about the check itself.
        if (TunnelHelper::checkRootOwnership(base.path()))
            QSKIP("the build folder's own chain is not root-only here");
        QCOMPARE(TunnelHelper::checkRootOwnership(script), std::nullopt);

        // A sticky folder that everyone may write (a checkout under /tmp) keeps root's entries
        // root's; the same folder without the sticky bit does not.
        if (::geteuid() != 0)
            return;
        const QString shared = base.filePath(QStringLiteral("shared"));
        const QString inner = shared + QStringLiteral("/inner");
        QVERIFY(QDir().mkpath(inner));
        const QString nested = inner + QStringLiteral("/quolva-tun.sh");
        // QFile::copy carries the permissions over, so the copy is 0755 like its source and the
        // shared folder is the one thing in doubt.
        QVERIFY(QFile::copy(script, nested));
        ::chmod(QFile::encodeName(shared).constData(), 01777);
        // With the sticky bit, others may create entries in the folder but cannot rename or delete
        // those that root owns, so the chain still holds.
        QCOMPARE(TunnelHelper::checkRootOwnership(nested), std::nullopt);
        ::chmod(QFile::encodeName(shared).constData(), 0777);
        problem = TunnelHelper::checkRootOwnership(nested);
        // The refusal names the writable folder two levels up, not the script, which itself has
        // nothing wrong with it.
        QVERIFY(problem && problem->contains(shared));
    }

    void refusedUnsafeOrMissingScript() {
        TunnelHelper helper;
        auto s = seams(m_dir.filePath(QStringLiteral("missing.sh")));
        helper.setSeams(s);
        QVERIFY(!runTask(helper.startTunnelHelper(true, {}, 10809, {})));
        QCOMPARE(helper.lastError(), QStringLiteral("RoruZed helper not found: ") + s.scriptPath);

        // Without the test's seam, the real check runs: a folder the group may write is refused.
        s.scriptPath = readyHelper();
        // An empty function makes the launcher fall back to the real ownership check.
        s.checkOwnership = nullptr;
        helper.setSeams(s);
        const QByteArray folder = QFile::encodeName(m_dir.path());
        ::chmod(folder.constData(), 0770);
        // The result is kept instead of verified on the spot, so the folder gets its mode back
        // before a failing check can leave the function.
        const bool started = runTask(helper.startTunnelHelper(true, {}, 10809, {}));
        ::chmod(folder.constData(), 0700);
        QVERIFY(!started);
        QVERIFY(helper.lastError() && helper.lastError()->contains(QLatin1String("not safe to run as root")));
        // Both refusals have to come before any privilege prompt, so pkexec must not appear in the
        // log at all.
        QCOMPARE(count(QStringLiteral("pkexec")), 0);
    }

    void pkexecReadyAndStop() {
        TunnelHelper helper;
        const QString script = readyHelper();
        helper.setSeams(seams(script));
        int exits = 0;
        QVERIFY(runTask(
            helper.startTunnelHelper(false, [&] { ++exits; }, 10809, {"203.0.113.7", "vps.example.com"})));
        QVERIFY(helper.isRunning());
        QCOMPARE(helper.lastError(), std::nullopt);
        const QString pid = QString::number(QCoreApplication::applicationPid());
        // The launcher passes its own process id, and false for DNS arrives as "bypass". The host
        // name from the list is gone, and just the address is left.
        QCOMPARE(readFile(QStringLiteral("ready.sh.args")), "up " + pid + " 10809 bypass 203.0.113.7");
        // The script is handed to pkexec directly, with its arguments after it, and exactly one
        // such call is made.
        QCOMPARE(
            count(QStringLiteral("pkexec"), QStringLiteral("pkexec\t") + script + QStringLiteral("\tup\t")),
            1);

        QElapsedTimer t;
        t.start();
        runVoid(helper.stopTunnelHelper());
        // The limit lies below the 2 s stopTimeout, so a stop that sat out its whole wait would
        // fail here.
        QVERIFY(t.elapsed() < 1500); // it left on its closed input, no signal needed
        QCOMPARE(readFile(QStringLiteral("ready.closed")), QStringLiteral("closed"));
        QVERIFY(!helper.isRunning());
        // Gives a late exit callback time to arrive; checked at once, the count could be 0 merely
        // because the event loop had not run.
        QTest::qWait(50);
        QCOMPARE(exits, 0); // a stop is no unexpected exit
    }

    void pkexecDismissedIsCancelled() {
        TunnelHelper helper;
        ScriptedPrompt prompt;
        helper.launcher().setPasswordPrompt(&prompt);
        helper.setSeams(seams(readyHelper()));
        // 126 is pkexec's code for a prompt that the user dismissed. It ends the start without an
        // error text, is not remembered as a refusal, and sudo must not ask a second time.
        qputenv("QUOLVA_FAKE_PKEXEC_EXIT", "126");
        QVERIFY(!runTask(helper.startTunnelHelper(true, {}, 10809, {})));
        QCOMPARE(helper.lastError(), std::nullopt);
        QVERIFY(!helper.launcher().pkexecRefused());
        QCOMPARE(count(QStringLiteral("sudo")), 0);
        QCOMPARE(prompt.presented, 0);
    }

    // 127 moves to sudo for good; the password that passed is remembered.
    void refusedGoesToSudoAndStays() {
        TunnelHelper helper;
        ScriptedPrompt prompt;
        // One answer for the two starts that follow: a second dialog would find the list empty and
        // cancel, so the second start would fail.
        prompt.answers = {"hunter2"};
        helper.launcher().setPasswordPrompt(&prompt);
        const QString script = readyHelper();
        helper.setSeams(seams(script));
        qputenv("QUOLVA_FAKE_PKEXEC_EXIT", "127");
        QVERIFY(runTask(helper.startTunnelHelper(true, {}, 10809, {"192.0.2.9"})));
        QVERIFY(helper.launcher().pkexecRefused());
        QCOMPARE(prompt.presented, 1);
        QCOMPARE(count(QStringLiteral("pkexec")), 1);
        // The helper runs under sudo with -S, which reads the password from standard input, and
        // with an empty -p prompt. The -- ends sudo's own options before the script's path.
        QCOMPARE(count(QStringLiteral("sudo"), QStringLiteral("sudo\t-S\t-p\t\t--\t") + script + "\tup\t"),
                 1);

        qunsetenv("QUOLVA_FAKE_PKEXEC_EXIT"); // pkexec would work now, but is not asked again
        QVERIFY(runTask(helper.startTunnelHelper(true, {}, 10809, {"192.0.2.9"})));
        QCOMPARE(count(QStringLiteral("pkexec")), 1);
        QCOMPARE(prompt.presented, 1); // the remembered password passed its check
        // The password is tested by a separate call, once per start. Its -k makes sudo ignore
        // cached credentials, which could otherwise let a wrong password pass.
        QCOMPARE(count(QStringLiteral("sudo"), QStringLiteral("sudo\t-S\t-k\t-p\t\t-v")), 2);
        runVoid(helper.stopTunnelHelper());

        // Once it no longer passes, the dialog opens again.
        qputenv("QUOLVA_FAKE_SUDO_PASSWORD", "changed");
        // The remembered "hunter2" now fails its test, so the launcher has to open a dialog, and
        // this is the answer it gets there.
        prompt.answers = {"changed"};
        QVERIFY(runTask(helper.startTunnelHelper(true, {}, 10809, {})));
        QCOMPARE(prompt.presented, 2);
        runVoid(helper.stopTunnelHelper());
    }

    void wrongPasswordKeepsDialog() {
        TunnelHelper helper;
        ScriptedPrompt prompt;
        prompt.answers = {"wrong", "hunter2"};
        helper.launcher().setPasswordPrompt(&prompt);
        helper.setSeams(seams(readyHelper()));
        qputenv("QUOLVA_FAKE_PKEXEC_EXIT", "127");
        QVERIFY(runTask(helper.startTunnelHelper(true, {}, 10809, {})));
        QCOMPARE(prompt.presented, 1); // one dialog, two tries
        // A single entry: the first try showed the error, and clearing it for the second try is
        // not counted.
        QCOMPARE(prompt.errorsSeen, QStringList{QStringLiteral("Incorrect password")});
        runVoid(helper.stopTunnelHelper());
    }

    void passwordDialogCancelled() {
        TunnelHelper helper;
        ScriptedPrompt prompt;
        // One wrong answer and then nothing, so the script cancels when the error shows.
        prompt.answers = {"wrong"};
        helper.launcher().setPasswordPrompt(&prompt);
        helper.setSeams(seams(readyHelper()));
        qputenv("QUOLVA_FAKE_PKEXEC_EXIT", "127");
        QVERIFY(!runTask(helper.startTunnelHelper(true, {}, 10809, {})));
        QCOMPARE(helper.lastError(), std::nullopt);
        // The test of the password carries no --, so a count of 0 means that the helper was not
        // run through sudo.
        QCOMPARE(count(QStringLiteral("sudo"), QStringLiteral("--")), 0);

        // Without a window for the dialog it is a cancel too.
        helper.launcher().setPasswordPrompt(nullptr);
        // The refusal from the first start is remembered, so this one goes straight to sudo, which
        // has no way to ask for a password.
        QVERIFY(!runTask(helper.startTunnelHelper(true, {}, 10809, {})));
        QCOMPARE(helper.lastError(), std::nullopt);
    }

    void dialogLogic() {
        int checks = 0;
        bool passNext = false;
        // The check suspends for a moment so that the busy state can be observed; one that
        // returned at once would be over before the next line. The locals it refers to are
        // declared before the dialog and therefore outlive it.
        SudoPasswordDialog dialog(QStringLiteral("body"), [&](QString) -> QCoro::Task<bool> {
            ++checks;
            co_await QCoro::sleepFor(50ms);
            co_return passNext;
        });
        QCOMPARE(dialog.title(), QStringLiteral("Access Permission Required"));
        QCOMPARE(dialog.hint(), QStringLiteral("Password"));
        dialog.submit(); // empty: nothing
        QCOMPARE(checks, 0);
        QVERIFY(!dialog.busy());

        dialog.setText(QStringLiteral("a"));
        dialog.submit();
        QVERIFY(dialog.busy());
        dialog.submit(); // a check runs: nothing
        dialog.cancel(); // both actions are disabled meanwhile
        QVERIFY(dialog.isOpen());
        QTRY_VERIFY(!dialog.busy());
        // Two submits with text led to one check, so the second was ignored and not queued.
        QCOMPARE(checks, 1);
        QCOMPARE(dialog.errorText(), QStringLiteral("Incorrect password"));
        QVERIFY(dialog.isOpen());

        dialog.setText(QStringLiteral("ab")); // typing clears the error
        QVERIFY(dialog.errorText().isEmpty());
        passNext = true;
        // Created before the submit, so the signal cannot slip by before anyone listens.
        QSignalSpy closed(&dialog, &SudoPasswordDialog::closed);
        dialog.submit();
        QTRY_COMPARE(closed.count(), 1);
        // The result is the text that passed the check, "ab", and not the "a" that failed earlier.
        QCOMPARE(dialog.result(), std::optional<QString>(QStringLiteral("ab")));
        QVERIFY(!dialog.isOpen());
    }

    void noPrivilegeTool() {
        TunnelHelper helper;
        helper.setSeams(seams(readyHelper()));
        // The lookup reads these two variables at each call, so they take effect although the
        // seams are already set.
        qputenv("TEST_NO_PKEXEC", "1");
        qputenv("TEST_NO_SUDO", "1");
        QVERIFY(!runTask(helper.startTunnelHelper(true, {}, 10809, {})));
        QCOMPARE(helper.lastError(), QStringLiteral("Neither pkexec nor sudo is available"));
        QVERIFY(helper.launcher().pkexecRefused()); // a missing pkexec counts as refused
    }

    void failureReasons_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("throughSudo");
        QTest::addColumn<QString>("lastError");
        // Of several error lines the last one wins, and its "quolva-tun: " prefix is cut off.
        QTest::newRow("last error line")
            << "echo 'quolva-tun: first' >&2\n"
               "echo 'quolva-tun: no route to 192.0.2.9 outside the tunnel' >&2\n"
               "exit 1\n"
            << false << "no route to 192.0.2.9 outside the tunnel";
        // With nothing on standard error, the exit code has to serve as the reason.
        QTest::newRow("silent exit") << "exit 5\n" << false << "RoruZed helper exited (5)";
        // Exit code 127 moves the launcher on when it comes from pkexec. From the helper under
        // sudo it is an ordinary failure and is reported with the helper's own text.
        QTest::newRow("127 through sudo") << "echo 'quolva-tun: sudo: command not found' >&2\nexit 127\n"
                                          << true << "sudo: command not found";
    }
    void failureReasons() {
        QFETCH(QString, body);
        QFETCH(bool, throughSudo);
        QFETCH(QString, lastError);
        TunnelHelper helper;
        ScriptedPrompt prompt;
        prompt.answers = {"hunter2"};
        helper.launcher().setPasswordPrompt(&prompt);
        const QString script = writeHelper(QStringLiteral("fail.sh"), body);
        helper.setSeams(seams(script));
        // The prompt's answer is used in this case alone; the other rows run through pkexec and
        // open no dialog.
        if (throughSudo)
            qputenv("QUOLVA_FAKE_PKEXEC_EXIT", "127");
        QVERIFY(!runTask(helper.startTunnelHelper(true, {}, 10809, {})));
        QCOMPARE(helper.lastError(), std::optional<QString>(lastError));
        QVERIFY(!helper.isRunning());
    }

    // A program that cannot start is a failure, not a refusal: sudo is not tried after it.
    void cannotStartProgram() {
        TunnelHelper helper;
        auto s = seams(readyHelper());
        const QString missing = m_dir.filePath(QStringLiteral("no-such-program"));
        // Both tool names resolve to a file that does not exist, so starting the process itself
        // fails and there is no exit code to read.
        s.findPrivilegeTool = [missing](const QString&) -> std::optional<QString> { return missing; };
        helper.setSeams(s);
        QVERIFY(!runTask(helper.startTunnelHelper(true, {}, 10809, {})));
        QVERIFY(!helper.launcher().pkexecRefused());
        QVERIFY(helper.lastError() &&
                helper.lastError()->startsWith(QLatin1String("Cannot start RoruZed helper: ")));
    }

    // No READY in time: the input is closed before SIGTERM, so a helper that ignores the signal
    // still takes itself down.
    void lateHelperSeesClosedInput() {
        TunnelHelper helper;
        // The script ignores SIGTERM, prints no READY and leaves when its input ends. If the
        // launcher relied on the signal alone, the closing words and the file would not appear.
        auto s = seams(writeHelper(QStringLiteral("late.sh"),
                                   QStringLiteral("trap '' TERM\nwhile read -r line; do :; done\n"
                                                  "echo 'quolva-tun: gave up' >&2\necho closed >\"%1\"\n")
                                       .arg(m_dir.filePath(QStringLiteral("late.closed")))));
        s.readyTimeout = 300ms;
        helper.setSeams(s);
        QElapsedTimer t;
        t.start();
        QVERIFY(!runTask(helper.startTunnelHelper(true, {}, 10809, {})));
        // 300 ms of waiting for READY plus the full 2 s termWait would be over this limit, so the
        // helper must have left early, on its closed input.
        QVERIFY(t.elapsed() < 2000);
        QCOMPARE(readFile(QStringLiteral("late.closed")), QStringLiteral("closed"));
        // These words are written after the timeout, so standard error must still be read until
        // the helper is gone.
        QCOMPARE(helper.lastError(), QStringLiteral("gave up"));
    }

    void stopEndsHelperThatIgnoresInput() {
        TunnelHelper helper;
        auto s =
            seams(writeHelper(QStringLiteral("stubborn.sh"), QStringLiteral("echo READY\nexec sleep 30\n")));
        s.stopTimeout = 300ms;
        helper.setSeams(s);
        QVERIFY(runTask(helper.startTunnelHelper(true, {}, 10809, {})));
        const QString pid = readFile(QStringLiteral("stubborn.sh.pid"));
        QVERIFY(alive(pid));
        QElapsedTimer t;
        t.start();
        runVoid(helper.stopTunnelHelper());
        // The lower bound shows that the helper got its 300 ms to leave by itself, with some room
        // for timer slack. The upper one shows that it was then ended and did not sleep out its 30
        // s.
        QVERIFY(t.elapsed() >= 250 && t.elapsed() < 2000);
        QTRY_VERIFY(!alive(pid));
    }

    void exitWhileConnectedCallsBack() {
        TunnelHelper helper;
        // The short sleep parts READY from the exit, so the start succeeds and the exit counts as
        // unexpected, not as a failed start.
        helper.setSeams(
            seams(writeHelper(QStringLiteral("dies.sh"), QStringLiteral("echo READY\nsleep 0.2\nexit 3\n"))));
        int exits = 0;
        // Announced before the start, as the message may come at any time after it. A message
        // announced this way that does not arrive fails the test.
        QTest::ignoreMessage(QtDebugMsg, "[quolva-tun] exited unexpectedly (3)");
        QVERIFY(runTask(helper.startTunnelHelper(true, [&] { ++exits; }, 10809, {})));
        QTRY_COMPARE(exits, 1);
        QVERIFY(!helper.isRunning());
        runVoid(helper.stopTunnelHelper()); // nothing left to stop
        // Stopping a helper that is already gone must not report its exit a second time.
        QCOMPARE(exits, 1);
    }

    void standardErrorIsLogged() {
        TunnelHelper helper;
        // \377 is a byte that does not occur in UTF-8. The line has to reach the log all the same,
        // and the pattern leaves open what stands in its place.
        helper.setSeams(
            seams(writeHelper(QStringLiteral("talks.sh"),
                              QStringLiteral("printf 'quolva-tun: bad \\377 byte\\n' >&2\necho READY\n"
                                             "while read -r l; do :; done\n"))));
        QTest::ignoreMessage(
            QtDebugMsg, QRegularExpression(QStringLiteral("^\\[quolva-tun\\] quolva-tun: bad .* byte$")));
        QVERIFY(runTask(helper.startTunnelHelper(true, {}, 10809, {})));
        runVoid(helper.stopTunnelHelper());
    }
};

// No GUI application is created: the password dialog is driven through its object and
// ScriptedPrompt, without a window.
QTEST_GUILESS_MAIN(TunnelHelperTest)
#include "tst_tunnel_helper.moc"
