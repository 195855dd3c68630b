// One node's latency against loopback servers: the TCP connect probe, and the real
// core library's MeasureOutboundDelay and MeasureDelay through a SOCKS5 node to a
// local /generate_204, each with a node that answers, one that refuses and one that
// never answers; the core value turned into a latency; the bulk document build.

#include "CoreLibrary.h"
#include "DeploymentSettings.h"
#include "LatencyServers.h"
#include "LatencyTest.h"
#include "NodeConfigDocument.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "ShareLink.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace quolva;
using namespace quolva::test;
using json = nlohmann::ordered_json;

namespace {

QString socksLink(quint16 port, const QString& name = QStringLiteral("Local")) {
    return QStringLiteral("socks://127.0.0.1:%1#%2").arg(port).arg(name);
}

void setPingMode(int mode) {
    QVERIFY(QCoro::waitFor(setIntPref(QString::fromLatin1(prefs::kPingUsedConnect), mode)));
}

struct Timed {
    int latency = 0;
    qint64 elapsedMs = 0;
};

// Starts every measurement at once, then waits for all of them.
QList<Timed> measureTogether(const QList<std::function<QCoro::Task<int>()>>& starts) {
    QList<Timed> results(starts.size());
    auto timed = [](std::function<QCoro::Task<int>()> start, Timed* out) -> QCoro::Task<> {
        QElapsedTimer timer;
        timer.start();
        out->latency = co_await start();
        out->elapsedMs = timer.elapsed();
    };
    std::vector<QCoro::Task<>> running;
    for (int i = 0; i < starts.size(); ++i)
        running.push_back(timed(starts.at(i), &results[i]));
    for (auto& task : running)
        QCoro::waitFor(task);
    return results;
}

// What the measurement threw: "" when it gave a value. (QCoro::waitFor would
// wait for ever on a task that throws.)
QString thrownBy(std::function<QCoro::Task<int>()> start) {
    auto run = [](std::function<QCoro::Task<int>()> start) -> QCoro::Task<QString> {
        try {
            co_await start();
            co_return QString();
        } catch (const InvalidShareLink& e) {
            co_return QStringLiteral("InvalidShareLink: ") + e.message();
        } catch (const std::exception& e) {
            co_return QString::fromUtf8(e.what());
        }
    };
    return QCoro::waitFor(run(std::move(start)));
}

} // namespace

class LatencyTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<LatencyServers> m_servers;

    // The node's own document with its two local ports moved to free ones, so that a
    // core started with it listens where nobody else does.
    QString runnableDocument(const QString& link) {
        json doc = json::parse(buildNodeConfig(link, dnsSectionForPreset(0)).toStdString());
        doc["inbounds"][0]["port"] = closedLoopbackPort();
        doc["inbounds"][1]["port"] = closedLoopbackPort();
        return QString::fromStdString(doc.dump());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(QCoro::waitFor(openPreferenceStore(m_dir.filePath(QStringLiteral("preferences.json")))));
        m_servers = std::make_unique<LatencyServers>();
        QVERIFY(m_servers->httpPort && m_servers->socksPort && m_servers->silentPort);
        QVERIFY2(m_servers->unansweredPort, "no port with a full accept queue");
        deployment().probeUrl = m_servers->probeUrl();
        try {
            initCore();
        } catch (const CoreLibraryError& e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    void cleanupTestCase() {
        stopCoreNative();
        m_servers.reset();
    }

    void cleanup() {
        setCoreDelayCalls({});
        m_servers->http->delayMs = 0;
    }

    void coreDelayBecomesLatency_data() {
        QTest::addColumn<qint64>("delay");
        QTest::addColumn<int>("latency");
        QTest::newRow("five probes of about 105 ms") << qint64(523) << 105;
        QTest::newRow("rounded down") << qint64(522) << 104;
        QTest::newRow("exact") << qint64(500) << 100;
        QTest::newRow("zero is a failure") << qint64(0) << -1;
        QTest::newRow("failed") << qint64(-1) << -1;
        QTest::newRow("other negative") << qint64(-2) << -1;
        // A fast loopback node: a fifth rounds to 0, yet it answered.
        QTest::newRow("1 ms in all") << qint64(1) << 1;
        QTest::newRow("2 ms in all") << qint64(2) << 1;
        QTest::newRow("7 ms in all") << qint64(7) << 1;
        QTest::newRow("8 ms in all") << qint64(8) << 2;
        QTest::newRow("huge") << (qint64(1) << 40) << std::numeric_limits<int>::max();
    }

    void coreDelayBecomesLatency() {
        QFETCH(qint64, delay);
        QFETCH(int, latency);
        QCOMPARE(latencyFromCoreDelay(delay), latency);
    }

    void tcpConnectProbe() {
        const auto results = measureTogether({
            [&] { return tcpConnectLatency(QStringLiteral("127.0.0.1"), m_servers->httpPort); },
            [&] { return tcpConnectLatency(QStringLiteral("127.0.0.1"), closedLoopbackPort()); },
            [&] { return tcpConnectLatency(QStringLiteral("127.0.0.1"), m_servers->unansweredPort); },
            [&] { return tcpConnectLatency(QString(), 80); },
            [&] { return tcpConnectLatency(QStringLiteral("127.0.0.1"), 70000); },
        });
        // A loopback connect takes well under a millisecond; it still counts as 1.
        QVERIFY2(results[0].latency >= 1 && results[0].latency < 1000,
                 qPrintable(QString::number(results[0].latency)));
        QCOMPARE(results[1].latency, -1);
        QVERIFY2(results[1].elapsedMs < 1000, qPrintable(QString::number(results[1].elapsedMs)));
        QCOMPARE(results[2].latency, -1);
        QVERIFY2(results[2].elapsedMs >= 2900 && results[2].elapsedMs < 4500,
                 qPrintable(QString::number(results[2].elapsedMs)));
        QCOMPARE(results[3].latency, -1);
        QCOMPARE(results[4].latency, -1);
    }

    void tcpModeMeasuresTheLinksServer() {
        setPingMode(0);
        int outboundCalls = 0;
        setCoreDelayCalls({[&](const QString&) {
                               ++outboundCalls;
                               return qint64(500);
                           },
                           {}});
        const auto results = measureTogether({
            [&] { return measureNodeLatency(socksLink(m_servers->httpPort)); },
            [&] { return measureNodeLatency(socksLink(closedLoopbackPort())); },
            // A document given along is not used by the connect probe.
            [&] { return measureNodeLatency(socksLink(m_servers->httpPort), QStringLiteral("{}")); },
        });
        QVERIFY(results[0].latency >= 1);
        QCOMPARE(results[1].latency, -1);
        QVERIFY(results[2].latency >= 1);
        QCOMPARE(outboundCalls, 0);
        // A link that does not parse goes to the caller.
        QVERIFY(thrownBy([] {
                    return measureNodeLatency(QStringLiteral("nonsense://x"));
                }).startsWith(QStringLiteral("InvalidShareLink: ")));
    }

    // MeasureOutboundDelay of the real core, with the node's own document.
    void coreProbeThroughTheNodesDocument() {
        setPingMode(1);
        m_servers->http->delayMs = 20;
        m_servers->http->resetCounts();
        const QString refusing = socksLink(closedLoopbackPort());
        const auto results = measureTogether({
            [&] { return measureNodeLatency(socksLink(m_servers->socksPort)); },
            [&] { return measureNodeLatency(refusing); },
            [&] { return measureNodeLatency(socksLink(m_servers->silentPort)); },
            [&] {
                return measureNodeLatency(
                    socksLink(m_servers->socksPort),
                    buildNodeConfig(socksLink(m_servers->socksPort), dnsSectionForPreset(0)));
            },
        });
        // Five probes of at least 20 ms each: the mean of one, not their total.
        for (int i : {0, 3}) {
            QVERIFY2(results[i].latency >= 20 && results[i].latency < 1000,
                     qPrintable(QString::number(results[i].latency)));
        }
        QVERIFY2(m_servers->http->probes >= 10, qPrintable(QString::number(m_servers->http->probes)));
        QCOMPARE(results[1].latency, -1);
        QVERIFY2(results[1].elapsedMs < 3000, qPrintable(QString::number(results[1].elapsedMs)));
        QCOMPARE(results[2].latency, -1);
        QVERIFY2(results[2].elapsedMs < 8000, qPrintable(QString::number(results[2].elapsedMs)));
        QCOMPARE(readTraffic(), QStringLiteral("0,0")); // no connection was started

        // A link whose document does not build goes to the caller, before any native call.
        int outboundCalls = 0;
        setCoreDelayCalls({[&](const QString&) {
                               ++outboundCalls;
                               return qint64(500);
                           },
                           {}});
        QVERIFY(thrownBy([] {
                    return measureNodeLatency(QStringLiteral("vmess://%%%"));
                }).startsWith(QStringLiteral("InvalidShareLink: ")));
        QCOMPARE(outboundCalls, 0);
    }

    // MeasureDelay of the real core, on the running connection.
    void coreProbeOfTheRunningConnection() {
        setPingMode(1);
        const QString answering = socksLink(m_servers->socksPort);
        QCOMPARE(QCoro::waitFor(measureNodeLatency(answering, std::nullopt, true)), -1); // nothing runs

        QCOMPARE(startCoreNative(runnableDocument(answering)), QString());
        const int latency = QCoro::waitFor(measureNodeLatency(answering, std::nullopt, true));
        QVERIFY2(latency >= 1 && latency < 1000, qPrintable(QString::number(latency)));
        stopCoreNative();

        const QString refusing = socksLink(closedLoopbackPort());
        QCOMPARE(startCoreNative(runnableDocument(refusing)), QString());
        QCOMPARE(QCoro::waitFor(measureNodeLatency(refusing, std::nullopt, true)), -1);
        stopCoreNative();

        const QString silent = socksLink(m_servers->silentPort);
        QCOMPARE(startCoreNative(runnableDocument(silent)), QString());
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(QCoro::waitFor(measureNodeLatency(silent, std::nullopt, true)), -1);
        QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
        stopCoreNative();
    }

    // The binding throws when the library cannot be used; that is a failed measurement.
    void aThrowingNativeCallIsAFailure() {
        setPingMode(1);
        setCoreDelayCalls(
            {[](const QString&) -> qint64 { throw CoreLibraryError(QStringLiteral("no library")); },
             []() -> qint64 { throw CoreLibraryError(QStringLiteral("no library")); }});
        const QString link = socksLink(m_servers->socksPort);
        QCOMPARE(QCoro::waitFor(measureNodeLatency(link)), -1);
        QCOMPARE(QCoro::waitFor(measureNodeLatency(link, std::nullopt, true)), -1);
    }

    void buildsEveryDocumentWithTheStoredDns() {
        QVERIFY(QCoro::waitFor(setIntPref(QString::fromLatin1(prefs::kDnsCustom), 2)));
        const QString good = socksLink(1080);
        const QList<std::optional<QString>> links{good,
                                                  std::nullopt,
                                                  QString(),
                                                  QStringLiteral("  \n"),
                                                  QStringLiteral("vmess://%%%"),
                                                  QStringLiteral("[1]"),
                                                  good};
        const auto configs = QCoro::waitFor(buildNodeConfigsInBackground(links));
        QCOMPARE(configs.size(), links.size());
        QCOMPARE(configs[0], std::optional<QString>(buildNodeConfig(good, dnsSectionForPreset(2))));
        for (int i = 1; i <= 5; ++i)
            QVERIFY2(!configs[i], qPrintable(QString::number(i)));
        QCOMPARE(configs[6], configs[0]);
        QVERIFY(QCoro::waitFor(setIntPref(QString::fromLatin1(prefs::kDnsCustom), 0)));
    }
};

QTEST_GUILESS_MAIN(LatencyTest)
#include "tst_latency.moc"
