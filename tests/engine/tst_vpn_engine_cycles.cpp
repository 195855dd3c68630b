// 500 connect and disconnect cycles of the engine with the real core library
// (mode proxy, a vmess server run by Debian's v2ray): the process's open files
// and threads do not grow. The resident memory before and after is printed.
//
// The core runs Go, which keeps a pool of OS threads that grows towards a bound
// set by GOMAXPROCS and never shrinks. CTest runs this test with GOMAXPROCS=2
// (see CMakeLists.txt), so the warm-up nearly fills the pool and later growth
// is a leak.

#include "ConnectionConfig.h"
#include "CoreLibrary.h"
#include "PortProbe.h"
#include "RoutingRules.h"
#include "VpnEngine.h"
#include "tst_vpn_engine_servers.h"

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTest>

using namespace quolva;
using namespace enginetest;

class EngineCyclesTest : public QObject {
    Q_OBJECT

    ProxyServers m_servers;
    std::unique_ptr<WebServer> m_web;

    // One request through the running core, so the cycles carry traffic too. The
    // web server keeps the connection open: the stop ends a relay still in use.
    bool fetchThroughSocks(int port) {
        QNetworkAccessManager manager;
        manager.setProxy(
            QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), quint16(port)));
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/bytes/4096").arg(m_web->port())));
        request.setTransferTimeout(10000);
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QCoro::waitFor(qCoro(reply.get()).waitForFinished());
        return reply->error() == QNetworkReply::NoError && reply->readAll().size() == 4096;
    }

    ConfigBuildResult vmessDocument() {
        return buildConnectionConfigNow(LoadBalancingStrategy::leastPing, false, false, RoutingRuleSet{},
                                        {QStringLiteral("Loopback VMess")}, {m_servers.vmessLink()},
                                        currentConnectionConfigContext());
    }

private Q_SLOTS:
    void initTestCase() {
        QString error;
        QVERIFY2(loadCoreAndStartServers(m_servers, &error), qPrintable(error));
        m_web = std::make_unique<WebServer>();
    }

    void fiveHundredCyclesLeakNothing() {
        const ConfigBuildResult document = vmessDocument();
        int connected = 0;
        int disconnected = 0;
        QStringList errors;
        VpnEngine engine(
            [&](const V2rayStatus& status) {
                if (status.duration.count() == 0)
                    ++(status.state == ConnectionState::connected ? connected : disconnected);
            },
            [&](const QString& line) {
                if (line.contains(QLatin1String("failed"), Qt::CaseInsensitive) ||
                    line.contains(QLatin1String("error"), Qt::CaseInsensitive))
                    errors << line;
            });
        const auto cycle = [&](int i) {
            QCoro::waitFor(engine.startVPN(document.configJson, ConnectionType::proxy,
                                           QStringLiteral("127.0.0.1"), document.serverAddresses));
            QVERIFY2(engine.running(),
                     qPrintable(QStringLiteral("cycle %1: %2").arg(i).arg(errors.join('\n'))));
            if (i % 50 == 0)
                QVERIFY2(fetchThroughSocks(engine.socksPort()),
                         qPrintable(QStringLiteral("cycle %1").arg(i)));
            QCoro::waitFor(engine.stopVpn());
            QVERIFY(!engine.running());
        };

        // Cycles first, so that pools and caches that fill once are full.
        constexpr int warmUp = 100;
        for (int i = 0; i < warmUp; ++i) {
            cycle(i);
            if (QTest::currentTestFailed())
                return;
        }
        // The core ends the relays of a stopped connection within about a second.
        QTest::qWait(1500);
        const int filesBefore = openFileCount();
        const int threadsBefore = threadCount();
        const int namedBefore = namedThreadCount();
        const long residentBefore = residentKiB();

        constexpr int cycles = 500;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < cycles; ++i) {
            cycle(warmUp + i);
            if (QTest::currentTestFailed())
                return;
        }
        const qint64 elapsed = clock.elapsed();
        QTest::qWait(1500);
        const int filesAfter = openFileCount();
        const int threadsAfter = threadCount();
        const int namedAfter = namedThreadCount();
        const long residentAfter = residentKiB();

        qInfo("%d cycles in %lld ms (%.1f ms each); open files %d -> %d; threads %d -> %d; resident %ld KiB "
              "-> %ld KiB",
              cycles, elapsed, double(elapsed) / cycles, filesBefore, filesAfter, threadsBefore, threadsAfter,
              residentBefore, residentAfter);
        QCOMPARE(connected, warmUp + cycles);
        QCOMPARE(disconnected, warmUp + cycles);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QVERIFY2(filesAfter <= filesBefore,
                 qPrintable(QStringLiteral("%1 -> %2").arg(filesBefore).arg(filesAfter)));
        // Qt's threads do not grow at all; the Go runtime may still add a few to its
        // pool (at most about GOMAXPROCS), while a leak would add hundreds.
        const int goPool = qEnvironmentVariableIntValue("GOMAXPROCS");
        const int slack = goPool > 0 && goPool <= 2 ? 2 : QThread::idealThreadCount() + 2;
        QVERIFY2(namedAfter <= namedBefore,
                 qPrintable(QStringLiteral("%1 -> %2").arg(namedBefore).arg(namedAfter)));
        QVERIFY2(threadsAfter <= threadsBefore + slack,
                 qPrintable(QStringLiteral("%1 -> %2").arg(threadsBefore).arg(threadsAfter)));
        QVERIFY(isPortFree(engine.socksPort()));
        QVERIFY(isPortFree(engine.httpPort()));
    }
};

QTEST_GUILESS_MAIN(EngineCyclesTest)
#include "tst_vpn_engine_cycles.moc"
