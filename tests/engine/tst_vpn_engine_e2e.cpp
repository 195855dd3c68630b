// The engine end to end, in-process, with the real core library: the app's own
// document for real servers on 127.0.0.1 (vmess and trojan by Debian's v2ray,
// shadowsocks by ss-server, socks by microsocks) in the modes proxy and
// systemProxy; HTTP through the local HTTP and SOCKS ports to a local web
// server; traffic reports every second; stop frees the ports. Also the public IP
// check through the core's SOCKS port, and a document the core refuses.

#include "ConnectionConfig.h"
#include "CoreLibrary.h"
#include "ExecutableLookup.h"
#include "FakeBackend.h"
#include "PortProbe.h"
#include "PublicIpCheck.h"
#include "RoutingRules.h"
#include "SystemProxy.h"
#include "VpnEngine.h"
#include "tst_vpn_engine_servers.h"

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

using namespace quolva;
using namespace enginetest;
using namespace std::chrono_literals;

namespace {

// An empty error means the request succeeded. The status stays 0 when no HTTP answer came back,
// because toInt() on the missing attribute yields 0.
struct Fetched {
    int status = 0;
    QByteArray body;
    QString error;
};

// Waits in a nested event loop, so engine reports and log lines keep arriving while a fetch runs.
// Each call has its own manager, which means no connection or proxy setting carries over from an
// earlier fetch. A transfer that stalls for 10 seconds is aborted and ends up in the error field.
Fetched fetchThrough(const QNetworkProxy& proxy, const QUrl& url) {
    QNetworkAccessManager manager;
    manager.setProxy(proxy);
    QNetworkRequest request(url);
    request.setTransferTimeout(10000);
    // The manager is the reply's parent. Declared after it, the reply is destroyed first; the
    // other way round it would be deleted twice.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    Fetched result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString();
    return result;
}

// The receiving end of checkPublicIp(): the test sets the state and SOCKS port the check reads,
// and applyPublicIp() keeps the answer for comparison. The target is permanently shown and its
// serial is fixed.
class Dashboard : public QObject, public PublicIpTarget {
public:
    ConnectionState state = ConnectionState::disconnected;
    int socksPort = 0;
    std::optional<QString> ip;
    std::optional<QString> location;
    QObject* publicIpOwner() override { return this; }
    bool publicIpTargetShown() const override { return true; }
    // Equals the serial the test passes to checkPublicIp(), so a check counts as the current one.
    quint64 currentIpCheckSerial() const override { return 1; }
    ConnectionState currentState() const override { return state; }
    int engineSocksPort() const override { return socksPort; }
    void applyPublicIp(std::optional<QString> newIp, std::optional<QString> newLocation) override {
        ip = std::move(newIp);
        location = std::move(newLocation);
    }
};

} // namespace

class EngineEndToEndTest : public QObject {
    Q_OBJECT

    ProxyServers m_servers;
    std::unique_ptr<WebServer> m_web;
    QTemporaryDir m_dir;
    QString m_toolLog;
    QList<V2rayStatus> m_reports;
    QStringList m_logs;
    // Its callbacks write to m_reports and m_logs through this object. Declared after both lists,
    // the engine is destroyed before them.
    std::unique_ptr<VpnEngine> m_engine;

    ConfigBuildResult buildDocument(const QString& name, const QString& link) {
        return buildConnectionConfigNow(LoadBalancingStrategy::leastPing, false, false, RoutingRuleSet{},
                                        {name}, {link}, currentConnectionConfigContext());
    }

    // The engine of the current test; a test that fails half-way leaves it to
    // cleanup() to stop, so the next one finds the core idle.
    VpnEngine* makeEngine() {
        // The tests count reports from the start of their own engine, so nothing from an earlier
        // row may remain in the lists.
        m_reports.clear();
        m_logs.clear();
        m_engine = std::make_unique<VpnEngine>([this](const V2rayStatus& s) { m_reports << s; },
                                               [this](const QString& line) { m_logs << line; });
        return m_engine.get();
    }

    // Keeps the periodic reports and drops state changes, which carry a zero duration. With
    // connected/0, connected/1 and connected/2 in m_reports, the last two are returned.
    QList<V2rayStatus> trafficReports() const {
        QList<V2rayStatus> out;
        for (const auto& report : m_reports) {
            if (report.state == ConnectionState::connected && report.duration.count() > 0)
                out << report;
        }
        return out;
    }

    // Returns the commands the fake tools logged, one per line. A log that does not exist gives an
    // empty list, which the tests read as "no tool was run". The newline at the end of the log
    // would otherwise count as an extra, empty line.
    QStringList toolLines() const {
        QFile file(m_toolLog);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        lines.removeAll(QString());
        return lines;
    }

    QUrl web(const QString& path = QStringLiteral("/")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_web->port()).arg(path));
    }

private Q_SLOTS:
    // Starts what the test functions share. A failed check here makes Qt Test skip them, so they
    // can rely on loaded core, running servers and a valid web port.
    void initTestCase() {
        QString error;
        QVERIFY2(loadCoreAndStartServers(m_servers, &error), qPrintable(error));
        m_web = std::make_unique<WebServer>();
        QVERIFY(m_web->port() != 0);

        // The desktop tools are the fakes; the machine's own are never run.
        const QString fakeTools =
            qEnvironmentVariable("QUOLVA_SOURCE_DIR") + QStringLiteral("/tests/support/fake-tools");
        m_toolLog = m_dir.filePath(QStringLiteral("tools.log"));
        // The fakes come first in PATH, so they win over installed tools of the same name. The
        // variables are set before any engine exists, and child processes inherit them.
        qputenv("PATH", (fakeTools + QLatin1Char(':')).toUtf8() + qgetenv("PATH"));
        qputenv("QUOLVA_FAKE_TOOLS_LOG", m_toolLog.toUtf8());
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        // A tool that has no fake counts as not installed: a hit in /usr/bin, for example, does
        // not start with the fake folder and becomes nullopt. The folder is captured by value
        // because the lookup outlives this function.
        setSystemProxyToolLookup([fakeTools](const QString& name) -> std::optional<QString> {
            const auto found = findExecutable(name);
            return found && found->startsWith(fakeTools) ? found : std::nullopt;
        });
    }

    // Qt Test calls this after each data row too, including failed ones. The engine is stopped
    // before it is destroyed, and the coroutine needs it alive until the stop has finished.
    void cleanup() {
        if (m_engine && m_engine->running())
            QCoro::waitFor(m_engine->stopVpn());
        m_engine.reset();
    }

    void cleanupTestCase() { setSystemProxyToolLookup({}); }

    // Four servers in two modes give eight rows. The links can be built here because Qt Test asks
    // for the data after initTestCase(), when the ports are known.
    void connectsThroughEveryServer_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<ConnectionType>("mode");
        const QList<std::pair<const char*, QString>> servers{{"vmess", m_servers.vmessLink()},
                                                             {"trojan", m_servers.trojanLink()},
                                                             {"shadowsocks", m_servers.shadowsocksLink()},
                                                             {"socks", m_servers.socksLink()}};
        for (const auto& [name, link] : servers) {
            QTest::addRow("%s, proxy", name) << link << ConnectionType::proxy;
            QTest::addRow("%s, systemProxy", name) << link << ConnectionType::systemProxy;
        }
    }
    // Follows one connection from start to stop: the listening ports, a fetch through each of
    // them, growing traffic totals, the desktop proxy commands, and the release of the ports.
    void connectsThroughEveryServer() {
        QFETCH(QString, link);
        QFETCH(ConnectionType, mode);
        const ConfigBuildResult document = buildDocument(QStringLiteral("Loopback"), link);
        QCOMPARE(document.serverAddresses, QStringList{QStringLiteral("127.0.0.1")});
        // Removes the previous row's commands, so the count of 7 below covers this start alone.
        QFile::remove(m_toolLog);

        VpnEngine* engine = makeEngine();
        QCoro::waitFor(engine->startVPN(document.configJson, mode, document.serverAddresses.value(0),
                                        document.serverAddresses));
        QVERIFY2(engine->running(), qPrintable(m_logs.join(QLatin1Char('\n'))));
        // The start itself yields a single report, the change to connected. It is checked before
        // the event loop runs again, so no periodic report can slip in between.
        QCOMPARE(m_reports.size(), 1);
        QCOMPARE(m_reports.first().state, ConnectionState::connected);
        // Kept in locals because the same numbers are checked again after the stop.
        const int socks = engine->socksPort();
        const int http = engine->httpPort();
        QVERIFY(!isPortFree(socks));
        QVERIFY(!isPortFree(http));

        const Fetched viaHttp =
            fetchThrough(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), http), web());
        QVERIFY2(viaHttp.error.isEmpty(), qPrintable(viaHttp.error));
        QCOMPARE(viaHttp.body, QByteArray(WebServer::kGreeting));
        const Fetched viaSocks =
            fetchThrough(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), socks),
                         web(QStringLiteral("/bytes/200000")));
        QVERIFY2(viaSocks.error.isEmpty(), qPrintable(viaSocks.error));
        QCOMPARE(viaSocks.body.size(), 200000);

        // A report every second, and the totals follow the traffic.
        QTRY_VERIFY_WITH_TIMEOUT(!trafficReports().isEmpty(), 3000);
        const V2rayStatus first = trafficReports().last();
        QVERIFY2(first.totalDownload >= 200000, qPrintable(first.toString()));
        const Fetched more =
            fetchThrough(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), socks),
                         web(QStringLiteral("/bytes/300000")));
        QCOMPARE(more.body.size(), 300000);
        // Counted after the fetch, because reports also arrive during it and one from mid-transfer
        // would lack part of the bytes. The next report must include them: if the first total was
        // 200500, the second has to be at least 500500.
        const qsizetype seen = trafficReports().size();
        QTRY_VERIFY_WITH_TIMEOUT(trafficReports().size() > seen, 3000);
        const V2rayStatus second = trafficReports().last();
        QVERIFY2(second.totalDownload >= first.totalDownload + 300000, qPrintable(second.toString()));
        QVERIFY(second.totalUpload > 0);
        QVERIFY(second.duration > first.duration);

        // Only this mode may touch the desktop settings. The order of the commands matters here:
        // index 1 sets the HTTP port and index 5 the SOCKS port.
        if (mode == ConnectionType::systemProxy) {
            const QStringList lines = toolLines();
            QCOMPARE(lines.size(), 7);
            QCOMPARE(lines.value(1),
                     QStringLiteral("gsettings\tset\torg.gnome.system.proxy.http\tport\t%1").arg(http));
            QCOMPARE(lines.value(5),
                     QStringLiteral("gsettings\tset\torg.gnome.system.proxy.socks\tport\t%1").arg(socks));
        }

        // Starts a fresh log, so that what is read after the stop was run by the stop.
        QFile::remove(m_toolLog);
        QCoro::waitFor(engine->stopVpn());
        QVERIFY(!engine->running());
        // A default-constructed status is the disconnected one with zero totals, so the final
        // report also resets the figures.
        QCOMPARE(m_reports.last(), V2rayStatus{});
        QTRY_VERIFY_WITH_TIMEOUT(isPortFree(socks) && isPortFree(http), 3000);
        const QStringList cleared = toolLines();
        if (mode == ConnectionType::systemProxy)
            QCOMPARE(cleared,
                     QStringList{QStringLiteral("gsettings\tset\torg.gnome.system.proxy\tmode\t'none'")});
        else
            QVERIFY(cleared.isEmpty());
        if (mode == ConnectionType::proxy) {
            // Reports come every second, so a timer that survived the stop would add at least one
            // during these 1.3 seconds.
            const qsizetype reports = m_reports.size();
            QTest::qWait(1300);
            QCOMPARE(m_reports.size(), reports); // no traffic reports after the stop
        }
    }

    void publicIpThroughTheCoresSocksPort() {
        // The fake service tells the roads apart by the caller's address:
        // microsocks, behind the core, connects from 127.0.0.2.
        quolva::test::FakeBackend service;
        QVERIFY(service.start());
        service.useAsDeployment();
        service.route("GET", QStringLiteral("json"), [](const quolva::test::RecordedRequest& request) {
            const bool proxied = request.peerAddress == QLatin1String(ProxyServers::kSocksOutgoingAddress);
            return quolva::test::FakeAnswer::json(
                {{"ip", request.peerAddress.toStdString()}, {"city", proxied ? "Singapore" : "Hanoi"}});
        });
        const ConfigBuildResult document =
            buildDocument(QStringLiteral("Loopback SOCKS"), m_servers.socksLink());
        VpnEngine* engine = makeEngine();
        QCoro::waitFor(engine->startVPN(document.configJson, ConnectionType::proxy, std::nullopt,
                                        document.serverAddresses));
        QVERIFY(engine->running());

        Dashboard dashboard;
        dashboard.socksPort = engine->socksPort();
        dashboard.state = ConnectionState::connected;
        auto result = QCoro::waitFor(checkPublicIp(&dashboard, dashboard.state, 1));
        QVERIFY2(result.outcome == PublicIpCheckOutcome::applied, qPrintable(result.diagnostic));
        QCOMPARE(dashboard.ip, std::optional<QString>(QStringLiteral("127.0.0.2")));
        QCOMPARE(dashboard.location, std::optional<QString>(QStringLiteral("Singapore")));

        dashboard.state = ConnectionState::disconnected;
        result = QCoro::waitFor(checkPublicIp(&dashboard, dashboard.state, 1));
        QCOMPARE(result.outcome, PublicIpCheckOutcome::applied);
        QCOMPARE(dashboard.ip, std::optional<QString>(QStringLiteral("127.0.0.1")));
        QCOMPARE(dashboard.location, std::optional<QString>(QStringLiteral("Hanoi")));
        QCoro::waitFor(engine->stopVpn());
    }

    // A failed start must leave the engine stopped, send one disconnected report and log the
    // core's reason as its last line.
    void documentTheCoreRefuses() {
        VpnEngine* engine = makeEngine();
        // Not JSON: the patch leaves it as it is and the core says why it will not run it.
        QCoro::waitFor(
            engine->startVPN(QStringLiteral("{\"inbounds\": ["), ConnectionType::proxy, std::nullopt, {}));
        QVERIFY(!engine->running());
        QCOMPARE(m_reports, QList<V2rayStatus>{V2rayStatus{}});
        QVERIFY2(m_logs.last().startsWith(QLatin1String("StartCore failed: ")),
                 qPrintable(m_logs.join('\n')));
        // Longer than the one-second report interval, so periodic reports begun by the failed
        // start would show up in the count.
        QTest::qWait(1200);
        QCOMPARE(m_reports.size(), 1);
    }
};

QTEST_GUILESS_MAIN(EngineEndToEndTest)
#include "tst_vpn_engine_e2e.moc"
