// The package install through a fake pkexec and fake package tools (the launcher's test-only
// seam and a lookup of the test's own): the arguments handed to apt-get or dpkg, every failure
// text, and the restart: its script and arguments, and a real run of it that starts the new
// program only once the old process has ended.

#include "PackageInstall.h"
#include "support/FakeTools.h"
#include "support/TaskWait.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quolva;
using namespace quolva::test;

// Runs installLinuxPackage with hooks that record instead of act: tools() hands it a launcher, a
// package tool lookup, a detached start and an exit callback, all tied to this fixture's members.
// initTestCase wires the log and the launcher's lookup once, and init restores the tool list, the
// records and the environment before each test. A test therefore changes m_present or the
// environment first, then calls install(), then reads the log, m_detached and m_exits. The last
// test leaves the hooks aside and starts a real shell.
class TestUpdateInstall : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    PrivilegedLauncher m_launcher;
    QStringList m_present; // the tools the lookups find
    // Each entry is the program followed by its arguments, so one comparison covers the whole
    // command line.
    QList<QStringList> m_detached;
    int m_exits = 0;

    QString log() const { return m_dir.filePath(QStringLiteral("tools.log")); }

    // The hooks capture this and point to m_launcher, so the result must not outlive the fixture.
    PackageInstallTools tools() {
        PackageInstallTools tools;
        tools.launcher = &m_launcher;
        // Reads m_present when called, so a test takes a tool away simply by removing its name
        // before install().
        tools.findPackageTool = [this](const QString& name) -> std::optional<QString> {
            if (!m_present.contains(name))
                return std::nullopt;
            return fakeToolsFolder() + u'/' + name;
        };
        // Reports success without starting anything, which lets the install go on to exitApp.
        tools.startDetached = [this](const QString& program, const QStringList& arguments) {
            m_detached.append(QStringList(program) + arguments);
            return true;
        };
        tools.exitApp = [this] { ++m_exits; };
        // A fixed number that nothing here signals; it only has to turn up again as "4242" in the
        // recorded restart arguments.
        tools.processId = 4242;
        tools.executablePath = QStringLiteral("/opt/quolva/quolva");
        return tools;
    }

    // Blocks until the task ends, for at most 10 seconds. No test creates the package at this
    // path; only the path's text is compared.
    std::optional<ApiError> install() {
        return waitForTask(
            installLinuxPackage(QStringLiteral("/tmp/quolva-update-x/update_2_1.deb"), tools()), 10000);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        logFakeToolsTo(log());
        // The launcher looks up pkexec by itself, apart from findPackageTool, so both lookups have
        // to read m_present for a missing tool to be missing everywhere.
        m_launcher.setPrivilegeToolLookup([this](const QString& name) -> std::optional<QString> {
            if (!m_present.contains(name))
                return std::nullopt;
            return fakeToolsFolder() + u'/' + name;
        });
    }

    // Qt Test calls this before every test and every data row, so a tool removed or an exit code
    // set by one row does not reach the next.
    void init() {
        QFile::remove(log());
        m_present = {QStringLiteral("pkexec"), QStringLiteral("apt-get"), QStringLiteral("dpkg")};
        m_detached.clear();
        m_exits = 0;
        qunsetenv("QUOLVA_FAKE_PKEXEC_EXIT");
        qunsetenv("QUOLVA_FAKE_PACKAGE_TOOL_EXIT");
        qunsetenv("QUOLVA_FAKE_PACKAGE_TOOL_STDERR");
    }

    void installsWithAptGetAndRestarts() {
        QCOMPARE(install(), std::nullopt);
        const QString apt = fakeToolsFolder() + QStringLiteral("/apt-get");
        // Two entries in order: pkexec is given the full path of apt-get, then apt-get logs the
        // arguments it received itself.
        QCOMPARE(fakeToolLog(log()),
                 (QStringList{QStringLiteral("pkexec\t%1\tinstall\t-y\t--allow-downgrades\t"
                                             "/tmp/quolva-update-x/update_2_1.deb")
                                  .arg(apt),
                              QStringLiteral("apt-get\tinstall\t-y\t--allow-downgrades\t"
                                             "/tmp/quolva-update-x/update_2_1.deb")}));
        QCOMPARE(m_detached.size(), 1);
        // With sh -c the first argument after the script becomes $0 and the next $1, so 4242 is
        // the process waited for and the path is the program. kill -0 sends no signal and only
        // tells whether the process exists.
        QCOMPARE(
            m_detached.first(),
            (QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                         QStringLiteral("while kill -0 \"$0\" 2>/dev/null; do sleep 0.2; done; exec \"$1\""),
                         QStringLiteral("4242"), QStringLiteral("/opt/quolva/quolva")}));
        QCOMPARE(m_exits, 1);
    }

    void dpkgWhenAptGetIsMissing() {
        m_present.removeAll(QStringLiteral("apt-get"));
        QCOMPARE(install(), std::nullopt);
        QCOMPARE(fakeToolLog(log()).last(), QStringLiteral("dpkg\t-i\t/tmp/quolva-update-x/update_2_1.deb"));
    }

    // An empty exit code or error text leaves its variable unset.
    void failures_data() {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QByteArray>("pkexecExit");
        QTest::addColumn<QByteArray>("toolExit");
        QTest::addColumn<QByteArray>("toolError");
        QTest::addColumn<QString>("text");
        // With all three tools missing the text names pkexec, so its absence is reported ahead of
        // that of the package tools.
        QTest::newRow("no pkexec, no tools")
            << QStringList{QStringLiteral("pkexec"), QStringLiteral("apt-get"), QStringLiteral("dpkg")}
            << QByteArray() << QByteArray() << QByteArray() << QStringLiteral("pkexec not found");
        QTest::newRow("no package tool")
            << QStringList{QStringLiteral("apt-get"), QStringLiteral("dpkg")} << QByteArray() << QByteArray()
            << QByteArray() << QStringLiteral("apt-get/dpkg not found");
        // pkexec itself exits with 126 when the user dismisses the prompt.
        QTest::newRow("prompt dismissed") << QStringList() << QByteArray("126") << QByteArray()
                                          << QByteArray() << QStringLiteral("Cancelled");
        // The blanks around the tool's message are trimmed, and the exit code 100 is left out when
        // there is a message.
        QTest::newRow("tool fails with a message") << QStringList() << QByteArray() << QByteArray("100")
                                                   << QByteArray("  E: Unable to locate package file  ")
                                                   << QStringLiteral("E: Unable to locate package file");
        QTest::newRow("tool fails silently") << QStringList() << QByteArray() << QByteArray("100")
                                             << QByteArray() << QStringLiteral("Install failed (100)");
    }
    void failures() {
        QFETCH(QStringList, missing);
        QFETCH(QByteArray, pkexecExit);
        QFETCH(QByteArray, toolExit);
        QFETCH(QByteArray, toolError);
        QFETCH(QString, text);
        for (const QString& name : missing)
            m_present.removeAll(name);
        if (!pkexecExit.isEmpty())
            qputenv("QUOLVA_FAKE_PKEXEC_EXIT", pkexecExit);
        if (!toolExit.isEmpty())
            qputenv("QUOLVA_FAKE_PACKAGE_TOOL_EXIT", toolExit);
        if (!toolError.isEmpty())
            qputenv("QUOLVA_FAKE_PACKAGE_TOOL_STDERR", toolError);
        // The variables are set before this call because a child process takes its environment
        // when it starts.
        const std::optional<ApiError> failure = install();
        QVERIFY(failure);
        QCOMPARE(failure->message, text);
        // A failed install must leave the app running: no restart is prepared and no exit asked
        // for.
        QVERIFY(m_detached.isEmpty());
        QCOMPARE(m_exits, 0);
    }

    // The script itself, started detached for real: the new program starts once the old
    // process has ended, not before.
    void restartWaitsForTheOldProcess() {
        const QString marker = m_dir.filePath(QStringLiteral("started"));
        const QString program = m_dir.filePath(QStringLiteral("new-version"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Writes the new program's process id and its own path, so the marker shows both that it
        // ran and under which name.
        script.write("#!/bin/sh\necho \"$$ $0\" > '" + QFile::encodeName(marker) + "'\n");
        // Closing flushes the text, and Linux refuses to execute a file that is still open for
        // writing.
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        QProcess old;
        old.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(old.waitForStarted());
        const QStringList arguments = restartArguments(old.processId(), program);
        QVERIFY(defaultPackageInstallTools().startDetached(QStringLiteral("/bin/sh"), arguments));
        // About four rounds of the script's 0.2 second loop, enough for a start that does not wait
        // to show itself.
        QTest::qWait(800);
        QVERIFY(!QFile::exists(marker));
        old.kill();
        // Besides waiting, this reaps the child. An ended but unreaped process still answers kill
        // -0, and the script would keep looping.
        QVERIFY(old.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
        QFile started(marker);
        QVERIFY(started.open(QIODevice::ReadOnly));
        QVERIFY(started.readAll().trimmed().endsWith(QFile::encodeName(program)));
    }
};

QTEST_GUILESS_MAIN(TestUpdateInstall)
#include "tst_update_install.moc"
