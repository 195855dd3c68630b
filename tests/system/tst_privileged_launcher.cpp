// The tool runner and the privileged launcher on their own, with the fake pkexec of the test
// support: a one-shot command as root gives its exit code and both streams, and a long-running
// program is told ready by its own line and named in failures by its own name.

#include "PrivilegedLauncher.h"
#include "ProcessEnding.h"
#include "ToolRunner.h"
#include "support/FakeTools.h"
#include "support/TaskWait.h"
#include "support/TestFiles.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace quolva;
using namespace std::chrono_literals;

namespace {

// Runs the event loop for at most 20 seconds. That is shorter than the 30 seconds the hanging
// scripts sleep, so a limit that does not work aborts the test program instead of passing late.
template <typename T> T run(QCoro::Task<T>&& task) {
    return test::waitForTask(std::move(task), 20000);
}

} // namespace

// The tests run small shell scripts written into m_dir and compare exit codes, streams and the
// calls that the fake tools log. They share the folder, the log file and one environment variable,
// so init() has to reset the last two.
class PrivilegedLauncherTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_fakeTools;
    QString m_log;

    // The file is written afresh each time, so data rows that reuse a name such as worker.sh
    // replace the body of the row before.
    QString script(const QString& name, const QByteArray& body) {
        return test::writeTestFile(m_dir, name, "#!/bin/sh\n" + body, true);
    }
    // The fake pkexec and sudo, or none for the names listed as missing.
    ToolLookup fakeTools(const QStringList& missing = {}) {
        // The folder is copied into the lambda, so the lookup does not depend on this object after
        // it is handed to a launcher.
        const QString tools = m_fakeTools;
        return [tools, missing](const QString& name) -> std::optional<QString> {
            if (missing.contains(name))
                return std::nullopt;
            return tools + QLatin1Char('/') + name;
        };
    }
    QStringList toolLog() { return test::fakeToolLog(m_log); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_fakeTools = test::fakeToolsFolder();
        m_log = m_dir.filePath(QStringLiteral("tools.log"));
        test::logFakeToolsTo(m_log);
    }

    // Qt Test calls this before every test function and every data row, so toolLog() shows only
    // the calls of the current row and a forced pkexec exit code does not leak into the next.
    void init() {
        QFile::remove(m_log);
        qunsetenv("QUOLVA_FAKE_PKEXEC_EXIT");
    }

    void toolRunKeepsExitCodeAndBothStreams() {
        const QString tool = script(QStringLiteral("talks.sh"), "echo out\necho 'went wrong' >&2\nexit 3\n");
        const ToolResult result = run(runTool(tool, {}));
        QCOMPARE(result.exitCode, 3);
        QCOMPARE(result.standardOutput, QByteArray("out\n"));
        QCOMPARE(result.standardError, QByteArray("went wrong\n"));
    }

    void toolRunEndsAToolAtItsLimit() {
        // exec turns the shell itself into sleep. Otherwise ending the shell could leave a child
        // sleep that still holds the output pipe open.
        const QString tool = script(QStringLiteral("hangs.sh"), "echo started\nexec sleep 30\n");
        QElapsedTimer t;
        t.start();
        const ToolResult result = run(runTool(tool, {}, 200ms));
        // The lower bound leaves 10 ms for timer rounding; the upper one shows that the limit, not
        // the 30-second sleep, ended the tool. Output written before the end is kept, and -1
        // stands in for an exit code.
        QVERIFY(t.elapsed() >= 190 && t.elapsed() < 3000);
        QCOMPARE(result.exitCode, -1);
        QCOMPARE(result.standardOutput, QByteArray("started\n"));
    }

    void toolThatCannotStartThrows() {
        // The exception is caught inside the coroutine and returned as text. An empty string means
        // nothing was thrown, and the prefix check then fails.
        auto attempt = []() -> QCoro::Task<QString> {
            try {
                const QStringList noArguments;
                co_await runTool(QStringLiteral("/nonexistent/tool"), noArguments);
            } catch (const std::runtime_error& error) {
                co_return QString::fromUtf8(error.what());
            }
            co_return QString();
        };
        QVERIFY(run(attempt()).startsWith(QLatin1String("Cannot start /nonexistent/tool")));
    }

    // What an installer learns from pkexec: the command's exit code and output, 126 for a
    // dismissed prompt, and why nothing ran.
    void rootCommandOutcomes_data() {
        QTest::addColumn<QString>("pkexecExit"); // empty: pkexec runs the command
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("standardError");
        QTest::newRow("installed") << QString() << QByteArray("echo done\n") << 0 << QByteArray();
        QTest::newRow("tool failed") << QString() << QByteArray("echo 'E: broken package' >&2\nexit 100\n")
                                     << 100 << QByteArray("E: broken package\n");
        // The script would print "done" and exit with 0, so 126 with empty output shows that it
        // did not run.
        QTest::newRow("prompt dismissed") << "126" << QByteArray("echo done\n") << 126 << QByteArray();
    }
    void rootCommandOutcomes() {
        QFETCH(QString, pkexecExit);
        QFETCH(QByteArray, body);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, standardError);
        if (!pkexecExit.isEmpty())
            qputenv("QUOLVA_FAKE_PKEXEC_EXIT", pkexecExit.toUtf8());
        PrivilegedLauncher launcher;
        launcher.setPrivilegeToolLookup(fakeTools());
        const QString tool = script(QStringLiteral("install.sh"), body);
        // The last argument contains a space, while the log separates arguments with tabs. Had it
        // been split on the way, the log would show "a" and "b.deb" as two entries.
        const QStringList arguments{QStringLiteral("install"), QStringLiteral("-y"),
                                    QStringLiteral("a b.deb")};
        const RootCommandResult result = run(launcher.runAsRoot(tool, arguments));
        QCOMPARE(result.error, std::nullopt);
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(result.standardError, standardError);
        QCOMPARE(result.standardOutput, QByteArray(exitCode == 0 ? "done\n" : ""));
        QCOMPARE(toolLog(),
                 QStringList{QStringLiteral("pkexec\t") + tool + QStringLiteral("\tinstall\t-y\ta b.deb")});
        QVERIFY(!launcher.pkexecRefused()); // a one-shot command changes no launch route
    }

    void rootCommandWithoutPkexecDoesNotRun() {
        PrivilegedLauncher launcher;
        // sudo can still be found here, so the empty log also shows that a one-shot command does
        // not fall back to it.
        launcher.setPrivilegeToolLookup(fakeTools({QStringLiteral("pkexec")}));
        const RootCommandResult result = run(launcher.runAsRoot(QStringLiteral("/usr/bin/true"), {}));
        QCOMPARE(result.error, QStringLiteral("pkexec not found"));
        QCOMPARE(result.exitCode, -1);
        QVERIFY(toolLog().isEmpty());
    }

    void rootCommandEndsAtItsLimit() {
        PrivilegedLauncher launcher;
        launcher.setPrivilegeToolLookup(fakeTools());
        const QString tool = script(QStringLiteral("slow.sh"), "exec sleep 30\n");
        // Reaching the limit sets no error, and the exit code -1 is the only sign of it. When
        // pkexec is missing the code is -1 as well, but there error has a text.
        const RootCommandResult result = run(launcher.runAsRoot(tool, {}, 200ms));
        QCOMPARE(result.error, std::nullopt);
        QCOMPARE(result.exitCode, -1);
    }

    // A long-running program other than the tunnel helper: its own ready line, its own name in
    // the failure texts, no prefix taken off its error line.
    void longRunningProgramOfItsOwn_data() {
        QTest::addColumn<QByteArray>("body");
        // The enum travels as an int, so the column needs no metatype of its own.
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("error");
        // STARTING comes first to show that other output does not count as ready. The read loop
        // then keeps the script alive until its input is closed, which the end of the test relies
        // on.
        QTest::newRow("ready on its line")
            << QByteArray("echo STARTING\necho UP\nwhile read -r l; do :; done\n") << int(LaunchResult::ready)
            << QString();
        // isReadyLine accepts only UP, so READY is ordinary output. With nothing on standard
        // error, the failure text is made from the name and the exit code: "Worker exited (4)".
        QTest::newRow("READY means nothing here")
            << QByteArray("echo READY\nexit 4\n") << int(LaunchResult::failed) << "Worker exited (4)";
        QTest::newRow("last error line") << QByteArray("echo 'worker: no disk' >&2\nexit 1\n")
                                         << int(LaunchResult::failed) << "worker: no disk";
        // The fake pkexec runs the script and passes on its 127, which the launcher takes as
        // pkexec's own refusal. Its next choice would be sudo, which the lookup in the test hides.
        QTest::newRow("pkexec refused, no sudo") << QByteArray("exit 127\n") << int(LaunchResult::failed)
                                                 << "Neither pkexec nor sudo is available";
    }
    void longRunningProgramOfItsOwn() {
        QFETCH(QByteArray, body);
        QFETCH(int, result);
        QFETCH(QString, error);
        PrivilegedLauncher launcher;
        launcher.setPrivilegeToolLookup(fakeTools({QStringLiteral("sudo")}));
        LaunchOptions options;
        options.name = QStringLiteral("Worker");
        options.isReadyLine = [](const QString& line) { return line == QLatin1String("UP"); };
        QStringList errorLines;
        options.onErrorLine = [&errorLines](const QString& line) { errorLines << line; };
        options.readyLimit = 3s;
        options.termWait = 1s;
        const QString program = script(QStringLiteral("worker.sh"), body);
        const LaunchOutcome outcome = run(launcher.launchAsRoot(program, {QStringLiteral("start")}, options));
        QCOMPARE(int(outcome.result), result);
        // An empty column stands for no error at all, so it is compared as nullopt and not as an
        // empty string.
        QCOMPARE(outcome.error, error.isEmpty() ? std::nullopt : std::optional<QString>(error));
        if (error.startsWith(QLatin1String("worker:")))
            QCOMPARE(errorLines, QStringList{error});
        QCOMPARE(bool(outcome.process), outcome.result == LaunchResult::ready);
        if (outcome.process) {
            QElapsedTimer t;
            t.start();
            // The bound of 5 seconds exceeds the two waits together, 2 s + 1 s, so a slow stop can
            // finish and fail on the elapsed time below instead of aborting the program.
            test::waitForTask(stopByClosingInput(outcome.process, 2s, 1s), 5000);
            // A pointer that has become null by now counts as ended too.
            QTRY_VERIFY(!outcome.process || outcome.process->state() == QProcess::NotRunning);
            QVERIFY(t.elapsed() < 1500); // it left on its closed input
        }
    }
};

// QCoreApplication supplies the event loop that run() needs, without a display.
QTEST_GUILESS_MAIN(PrivilegedLauncherTest)
#include "tst_privileged_launcher.moc"
