// The real tunnel helper and forwarder, launched through a fake pkexec into a client network
// namespace whose proxy core (SOCKS inbound, vmess outbound) talks to a server namespace. Traffic
// goes only to the hosts of those two namespaces. Needs root; skips without it.

#include "TunnelHelper.h"
#include "support/TaskWait.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace quolva;
using namespace std::chrono_literals;

namespace {

template <typename T> T runTask(QCoro::Task<T>&& task) {
    return test::waitForTask(std::move(task), 60000);
}

void runVoid(QCoro::Task<void>&& task) {
    test::waitForTask(std::move(task), 30000);
}

struct Output {
    int code = -1;
    QString out;
    QString err;
};

Output run(const QString& program, const QStringList& args, int timeoutMs = 15000) {
    QProcess p;
    p.start(program, args);
    Output o;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        o.err = QStringLiteral("timed out");
        return o;
    }
    o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    o.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return o;
}

} // namespace

class TunnelNetnsTest : public QObject {
    Q_OBJECT

    QString m_id;
    QString m_client;
    QString m_lab;
    QTemporaryDir m_dir;
    bool m_up = false;

    Output inClient(const QStringList& command, int timeoutMs = 15000) {
        return run(QStringLiteral("ip"), QStringList{"netns", "exec", m_client} + command, timeoutMs);
    }
    QString routes() {
        return inClient({"ip", "-4", "route", "show", "table", "all"}).out + "\n" +
               inClient({"ip", "-6", "route", "show", "table", "all"}).out;
    }
    QString peerOverHttp() { return inClient({"curl", "-s", "-m", "5", "http://198.51.100.10:8080/"}).out; }
    QString peerOverDns() {
        return inClient({"dig", "+short", "+time=2", "+tries=2", "@198.51.100.10", "probe.test", "A"}).out;
    }

    static QString difference(const QString& before, const QString& after) {
        const QStringList b = before.split(QLatin1Char('\n')), a = after.split(QLatin1Char('\n'));
        QStringList out;
        for (const QString& line : b)
            if (!a.contains(line))
                out << "- " + line;
        for (const QString& line : a)
            if (!b.contains(line))
                out << "+ " + line;
        return out.isEmpty() ? QStringLiteral("same lines, other order") : out.join(QLatin1Char('\n'));
    }

    TunnelHelper::Seams seams() {
        TunnelHelper::Seams s;
        const QString tools =
            qEnvironmentVariable("QUOLVA_SOURCE_DIR") + QStringLiteral("/tests/support/fake-tools");
        s.findPrivilegeTool = [tools](const QString& name) -> std::optional<QString> {
            return tools + QLatin1Char('/') + name;
        };
        s.scriptPath = QCoreApplication::applicationDirPath() + QStringLiteral("/lib/Hollrig/quolva-tun.sh");
        // The real ownership check where this checkout allows it; a clone in a folder that others
        // may write would fail it for reasons of its own.
        if (TunnelHelper::checkRootOwnership(s.scriptPath)) {
            qWarning("the build folder is not root-only; the ownership check is left out here");
            s.checkOwnership = [](const QString&) -> std::optional<QString> { return std::nullopt; };
        }
        s.readyTimeout = 30s;
        return s;
    }

private Q_SLOTS:
    void initTestCase() {
        if (::geteuid() != 0)
            QSKIP("network namespaces need root; run as root (CI does)");
        for (const char* tool : {"ip", "v2ray", "python3", "curl", "dig", "ss"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
        if (!QFileInfo::exists(QStringLiteral("/dev/net/tun")))
            QSKIP("the kernel has no TUN device (/dev/net/tun)");
        QVERIFY(m_dir.isValid());
        m_id = QString::number(QCoreApplication::applicationPid());
        m_client = QStringLiteral("qtc-") + m_id;
        m_lab = qEnvironmentVariable("QUOLVA_SOURCE_DIR") + QStringLiteral("/tests/engine/tunnel/lab.sh");
        const QString script =
            QCoreApplication::applicationDirPath() + QStringLiteral("/lib/Hollrig/quolva-tun.sh");
        QVERIFY2(QFileInfo(script).isExecutable(), qPrintable(script));
        run(m_lab, {"sweep"}, 30000); // what runs that crashed left behind
        const Output up = run(m_lab, {"up", m_id, m_dir.path(), "10809"}, 30000);
        if (up.code != 0)
            QSKIP(qPrintable(QStringLiteral("cannot create the test namespaces: ") + up.err));
        m_up = true;
        qputenv("QUOLVA_FAKE_PKEXEC_NETNS", m_client.toUtf8());
        qputenv("QUOLVA_TUN_PUBLIC_DNS", "203.0.113.53");
        // Without the tunnel the hosts see the client itself.
        QCOMPARE(peerOverHttp(), QStringLiteral("192.0.2.1"));
        QCOMPARE(peerOverDns(), QStringLiteral("192.0.2.1"));
    }

    void cleanupTestCase() {
        if (m_up)
            run(m_lab, {"down", m_id}, 30000);
        qunsetenv("QUOLVA_FAKE_PKEXEC_NETNS");
        qunsetenv("QUOLVA_TUN_PUBLIC_DNS");
    }

    void tunnelCarriesTcpAndUdp() {
        const QString before = routes();
        TunnelHelper helper;
        helper.setSeams(seams());
        int exits = 0;
        QVERIFY2(runTask(helper.startTunnelHelper(true, [&] { ++exits; }, 10809, {"198.51.100.1"})),
                 qPrintable(helper.lastError().value_or(QStringLiteral("cancelled"))));
        const QString up = inClient({"ip", "-4", "route", "show"}).out;
        QVERIFY2(up.contains(QLatin1String("0.0.0.0/1 dev quolva0")), qPrintable(up));
        QVERIFY2(up.contains(QLatin1String("128.0.0.0/1 dev quolva0")), qPrintable(up));
        QVERIFY2(up.contains(QLatin1String("198.51.100.1 via 192.0.2.2")), qPrintable(up));
        QVERIFY2(!up.contains(QLatin1String("203.0.113.53")), qPrintable(up)); // "tunnel": no DNS bypass
        const QString up6 = inClient({"ip", "-6", "route", "show"}).out;
        QVERIFY2(up6.contains(QLatin1String("unreachable ::/1")), qPrintable(up6));

        // The hosts now see the proxy server's side, not the client.
        QCOMPARE(peerOverHttp(), QStringLiteral("198.51.100.10"));
        QCOMPARE(peerOverDns(), QStringLiteral("198.51.100.10"));
        // Several flows at once.
        const Output many =
            inClient({"sh", "-c",
                      "for i in 1 2 3 4 5 6 7 8; do curl -s -m 10 http://198.51.100.10:8080/ & "
                      "done; wait"});
        QCOMPARE(many.out.split(QLatin1Char('\n')).count(QStringLiteral("198.51.100.10")), 8);
        // A new connection from the port of one that the far side closed first (lwIP still keeps
        // the old one in TIME_WAIT) opens at once.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(inClient({"curl", "-s", "-m", "5", "--local-port", "45123",
                               "http://198.51.100.10:8080/close"})
                         .out,
                     QStringLiteral("198.51.100.10"));
        // Bulk both ways arrives whole: 4 MiB down and up, checked by SHA-256.
        const Output down = inClient({"sh", "-c",
                                      "curl -s -m 20 -D - -o \"$0\" http://198.51.100.10:8080/blob "
                                      "| tr -d '\\r' | sed -n 's/^X-Sha256: //Ip'; sha256sum \"$0\"",
                                      m_dir.filePath(QStringLiteral("blob"))},
                                     30000);
        const QStringList sums = down.out.split(QLatin1Char('\n'));
        QVERIFY2(sums.size() == 2 && sums[0].size() == 64 && sums[1].startsWith(sums[0]),
                 qPrintable(down.out));
        QByteArray upload(4 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < upload.size(); ++i)
            upload[i] = char((i * 2654435761u) >> 13);
        QFile file(m_dir.filePath(QStringLiteral("upload")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(upload) == upload.size());
        file.close();
        const Output sent = inClient({"curl", "-s", "-m", "20", "--data-binary", "@" + file.fileName(),
                                      "http://198.51.100.10:8080/sha256"},
                                     30000);
        QCOMPARE(sent.out,
                 QString::fromLatin1(QCryptographicHash::hash(upload, QCryptographicHash::Sha256).toHex()));

        runVoid(helper.stopTunnelHelper());
        QCOMPARE(exits, 0);
        QUOLVA_WAIT_FOR(inClient({"ip", "link", "show", "quolva0"}).code != 0, 10000);
        QCOMPARE(routes(), before);
        QCOMPARE(peerOverHttp(), QStringLiteral("192.0.2.1"));
    }

    void bypassKeepsPublicDnsOutside() {
        const QString before = routes();
        TunnelHelper helper;
        helper.setSeams(seams());
        QVERIFY2(runTask(helper.startTunnelHelper(false, {}, 10809, {"198.51.100.1"})),
                 qPrintable(helper.lastError().value_or(QStringLiteral("cancelled"))));
        // Only the route is checked: nothing is sent to that address.
        const QString up = inClient({"ip", "-4", "route", "show"}).out;
        QVERIFY2(up.contains(QLatin1String("203.0.113.53 via 192.0.2.2")), qPrintable(up));
        runVoid(helper.stopTunnelHelper());
        QUOLVA_WAIT_FOR(inClient({"ip", "link", "show", "quolva0"}).code != 0, 10000);
        const QString after = routes();
        QVERIFY2(after == before, qPrintable(difference(before, after)));
    }

    // The helper follows the app: when the process it was given ends, it takes the tunnel down,
    // and the exit watch tells the engine.
    void helperFollowsApp() {
        const QString before = routes();
        QProcess app;
        app.start(QStringLiteral("sleep"), {QStringLiteral("3")});
        QVERIFY(app.waitForStarted());
        TunnelHelper helper;
        auto s = seams();
        s.appPid = app.processId();
        helper.setSeams(s);
        int exits = 0;
        QTest::ignoreMessage(QtDebugMsg, "[quolva-tun] exited unexpectedly (0)");
        QVERIFY(runTask(helper.startTunnelHelper(true, [&] { ++exits; }, 10809, {"198.51.100.1"})));
        QVERIFY(app.waitForFinished(10000));
        QUOLVA_WAIT_FOR(exits == 1, 10000);
        QVERIFY(!helper.isRunning());
        const QString after = routes();
        QVERIFY2(after == before, qPrintable(difference(before, after)));
    }

    // SIGTERM takes the tunnel down; after SIGKILL, which leaves the interface and its routes,
    // the next helper clears them first and leaves nothing behind either.
    void signalsLeaveNoRoute() {
        const QString before = routes();
        const QString script =
            QCoreApplication::applicationDirPath() + QStringLiteral("/lib/Hollrig/quolva-tun.sh");
        const QStringList command{"netns", "exec",   m_client,
                                  script,  "up",     QString::number(QCoreApplication::applicationPid()),
                                  "10809", "bypass", "198.51.100.1"};
        auto startHelper = [&](QProcess& p) {
            p.start(QStringLiteral("ip"), command);
            QUOLVA_WAIT_FOR(p.canReadLine() || p.state() == QProcess::NotRunning, 15000);
            return QString::fromUtf8(p.readLine()).trimmed();
        };
        QProcess first;
        QCOMPARE(startHelper(first), QStringLiteral("READY"));
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitCode(), 143);
        QVERIFY2(routes() == before, qPrintable(difference(before, routes())));

        QProcess second;
        QCOMPARE(startHelper(second), QStringLiteral("READY"));
        second.kill();
        QVERIFY(second.waitForFinished(10000));
        QVERIFY(inClient({"ip", "-4", "route", "show", "proto", "151"})
                    .out.contains(QLatin1String("198.51.100.1")));

        QProcess third;
        QCOMPARE(startHelper(third), QStringLiteral("READY"));
        third.closeWriteChannel();
        QVERIFY(third.waitForFinished(10000));
        QCOMPARE(third.exitCode(), 0);
        QUOLVA_WAIT_FOR(inClient({"ip", "link", "show", "quolva0"}).code != 0, 10000);
        QVERIFY2(routes() == before, qPrintable(difference(before, routes())));
    }

    // Arguments are checked before anything is changed.
    void badArgumentsChangeNothing_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        QTest::newRow("port") << QStringList{"up", "1", "99999", "tunnel"} << "invalid SOCKS port: 99999";
        QTest::newRow("pid") << QStringList{"up", "1x", "10809", "tunnel"} << "invalid process id: 1x";
        QTest::newRow("mode") << QStringList{"up", "1", "10809", "all"} << "invalid DNS mode: all";
        QTest::newRow("address") << QStringList{"up", "1", "10809", "tunnel", "1.2.3.4;reboot"}
                                 << "invalid server address: 1.2.3.4;reboot";
        QTest::newRow("padded") << QStringList{"up", "1", "10809", "tunnel", "010.0.0.1"}
                                << "invalid server address: 010.0.0.1";
    }
    void badArgumentsChangeNothing() {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        const QString before = routes();
        const QString script =
            QCoreApplication::applicationDirPath() + QStringLiteral("/lib/Hollrig/quolva-tun.sh");
        const Output o = inClient(QStringList{script} + args);
        QCOMPARE(o.code, 1);
        QCOMPARE(o.err.split(QLatin1Char('\n')).last(), QStringLiteral("quolva-tun: ") + reason);
        QCOMPARE(routes(), before);
    }
};

QTEST_GUILESS_MAIN(TunnelNetnsTest)
#include "tst_tunnel_netns.moc"
