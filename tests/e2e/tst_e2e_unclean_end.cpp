// Runs that end otherwise than by closing the window, in a real X window against the demo
// service, connected in the "Proxy" connection type (the desktop proxy written by a fake
// gsettings that logs its arguments): a second start while the app runs connected, a
// SIGTERM, a kill -9 followed by the next start, and the X server going away (as at a
// logout). The desktop's proxy must never be left pointing at a core that has gone, and
// the running app's must never be taken from it.

#include "E2eSession.h"
#include "support/FakeTools.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace quolva::e2e;
using namespace std::chrono_literals;

namespace {
const QString kManual = QStringLiteral("'manual'");
const QString kNone = QStringLiteral("'none'");
} // namespace

class UncleanEndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void secondStartLeavesTheRunningAppAlone();
    void terminationSignalStopsTheConnection();
    void killedRunsDesktopProxyIsClearedAtTheNextStart();
    void goneXServerEndsTheAppWithoutACrash();
    void cleanupTestCase();

private:
    // The mode that the desktop's proxy was last given; empty when none was written.
    QString desktopProxyMode() const;
    bool connectFromDashboard();

    AppSession m_session;
    QTemporaryDir m_tools;
    QString m_toolLog;
    bool m_stopped = false;
};

QString UncleanEndTest::desktopProxyMode() const {
    QString mode;
    for (const QString& line : quolva::test::fakeToolLog(m_toolLog)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.value(0) == QLatin1String("gsettings") && fields.value(3) == QLatin1String("mode"))
            mode = fields.value(4);
    }
    return mode;
}

bool UncleanEndTest::connectFromDashboard() {
    AppSession& s = m_session;
    return s.waitFor(QStringLiteral("@nav"), QStringLiteral("currentPath"), QStringLiteral("/dashboard"),
                     40000, true) &&
           s.waitFor(QStringLiteral("dashboard-screen"), QStringLiteral("dashboard.serverCount"), 3, 30000) &&
           s.dismissStartNotices(QStringLiteral("start-notice.png")) &&
           s.click(QStringLiteral("dashboard-switch")) &&
           s.waitFor(QStringLiteral("dashboard-headline"), QStringLiteral("text"),
                     QStringLiteral("Connected"), 40000);
}

void UncleanEndTest::initTestCase() {
    // Only gsettings of the fake tools, first on PATH; the desktop is GNOME.
    QVERIFY(QFile::link(quolva::test::fakeToolsFolder() + QStringLiteral("/gsettings"),
                        m_tools.filePath(QStringLiteral("gsettings"))));
    qputenv("PATH", QFile::encodeName(m_tools.path()) + ':' + qgetenv("PATH"));
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    m_toolLog = m_tools.filePath(QStringLiteral("tools.log"));
    quolva::test::logFakeToolsTo(m_toolLog);

    AppSession& s = m_session;
    const QString failure = s.start(QStringLiteral("e2e-unclean-end-shots"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(s.signInFromFirstStart(QStringLiteral("demo@quolva.test"), QStringLiteral("demo1234")),
             qPrintable(s.why()));
    QVERIFY2(s.ask(inspectorRequest("set-pref", {{QStringLiteral("key"), QStringLiteral("CONNECTION_TYPE")},
                                                 {QStringLiteral("text"), QStringLiteral("systemProxy")}})),
             qPrintable(s.why()));
    QVERIFY2(connectFromDashboard(), qPrintable(s.why()));
    QCOMPARE(desktopProxyMode(), kManual);
}

void UncleanEndTest::init() {
    if (m_stopped)
        QSKIP("an earlier step failed");
}

void UncleanEndTest::cleanup() {
    if (QTest::currentTestFailed()) {
        m_stopped = true;
        m_session.reportLogs();
    }
}

void UncleanEndTest::secondStartLeavesTheRunningAppAlone() {
    AppSession& s = m_session;
    const int toolRuns = quolva::test::fakeToolLog(m_toolLog).size();
    Child second;
    QProcessEnvironment env = s.appEnvironment();
    env.insert(QStringLiteral("QUOLVA_INSPECTOR"), m_tools.filePath(QStringLiteral("second.sock")));
    second.process().setProcessEnvironment(env);
    second.process().setProcessChannelMode(QProcess::MergedChannels);
    second.start(s.appProgram(), {});
    QVERIFY(second.waitForExit(20s));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);

    // The first runs on, connected, and the desktop still points at it.
    QJsonObject engine;
    QVERIFY2(s.engine(&engine), qPrintable(s.why()));
    QCOMPARE(engine.value(QStringLiteral("running")).toBool(), true);
    QJsonValue headline;
    QVERIFY2(s.read(QStringLiteral("dashboard-headline"), QStringLiteral("text"), &headline),
             qPrintable(s.why()));
    QCOMPARE(headline.toString(), QStringLiteral("Connected"));
    QCOMPARE(quolva::test::fakeToolLog(m_toolLog).size(), toolRuns);
}

void UncleanEndTest::terminationSignalStopsTheConnection() {
    Child& app = m_session.app();
    QVERIFY(::kill(pid_t(app.process().processId()), SIGTERM) == 0);
    QVERIFY(app.waitForExit(15s));
    QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process().exitCode(), 0);
    QCOMPARE(desktopProxyMode(), kNone);
}

void UncleanEndTest::killedRunsDesktopProxyIsClearedAtTheNextStart() {
    AppSession& s = m_session;
    QString failure = s.relaunch();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(connectFromDashboard(), qPrintable(s.why()));
    QCOMPARE(desktopProxyMode(), kManual);
    QVERIFY(::kill(pid_t(s.app().process().processId()), SIGKILL) == 0);
    QVERIFY(s.app().waitForExit(10s));
    QCOMPARE(desktopProxyMode(), kManual);

    failure = s.relaunch();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(s.waitFor(QStringLiteral("@nav"), QStringLiteral("currentPath"), QStringLiteral("/dashboard"),
                       40000, true),
             qPrintable(s.why()));
    QCOMPARE(desktopProxyMode(), kNone);
    QVERIFY2(s.waitFor(QStringLiteral("dashboard-headline"), QStringLiteral("text"),
                       QStringLiteral("Disconnected"), 5000),
             qPrintable(s.why()));
}

void UncleanEndTest::goneXServerEndsTheAppWithoutACrash() {
    AppSession& s = m_session;
    // The render thread and the main thread both see the X server go; a crash of their
    // race shows in some runs only.
    constexpr int kRuns = 10;
    for (int run = 1; run <= kRuns; ++run) {
        const QString where = QStringLiteral("run %1: ").arg(run);
        QVERIFY2(connectFromDashboard(), qPrintable(where + s.why()));
        // Ended as a session manager ends it, or killed.
        Child& xServer = s.xServer();
        QVERIFY(::kill(pid_t(xServer.process().processId()), run % 2 ? SIGTERM : SIGKILL) == 0);
        QVERIFY2(xServer.waitForExit(10s), qPrintable(where + QStringLiteral("the X server did not end")));
        QVERIFY2(s.app().waitForExit(20s), qPrintable(where + QStringLiteral("the app did not end")));
        QVERIFY2(s.app().process().exitStatus() == QProcess::NormalExit,
                 qPrintable(where + QStringLiteral("ended by a signal")));
        QString failure = s.startXServer();
        QVERIFY2(failure.isEmpty(), qPrintable(where + failure));
        failure = s.relaunch();
        QVERIFY2(failure.isEmpty(), qPrintable(where + failure));
        // The start clears what the ended run left set.
        QVERIFY2(s.waitFor(QStringLiteral("@nav"), QStringLiteral("currentPath"),
                           QStringLiteral("/dashboard"), 40000, true),
                 qPrintable(where + s.why()));
        QCOMPARE(desktopProxyMode(), kNone);
    }
}

void UncleanEndTest::cleanupTestCase() {
    QVERIFY(m_session.stop());
}

QTEST_MAIN(UncleanEndTest)
#include "tst_e2e_unclean_end.moc"
