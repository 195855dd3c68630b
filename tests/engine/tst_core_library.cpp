// The real core library in-process, through the binding: connections through a
// SOCKS node and a vmess node (Debian's v2ray as the server), traffic totals,
// routing with the data files, refused documents, and the two delay probes.
// Every server is on 127.0.0.1 and started by the test.

#include "CoreLibrary.h"
#include "DeploymentSettings.h"
#include "tst_core_library_servers.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent>
#include <nlohmann/json.hpp>

using namespace quolva;
using json = nlohmann::ordered_json;

namespace {

// What fetch() hands back once the network objects are gone. A status of 0 means no HTTP answer
// came at all, for example after a refused connection; error stays empty on success, so tests can
// compare it with QString().
struct Reply {
    int status = 0;
    QByteArray body;
    QString error;
};

// Makes one blocking HTTP request through the given proxy. An empty upload sends a GET, anything
// else a POST with that body. The local event loop lets Qt's asynchronous request proceed while
// the caller waits.
Reply fetch(const QNetworkProxy& proxy, const QUrl& url, const QByteArray& upload = {}) {
    QNetworkAccessManager manager;
    manager.setProxy(proxy);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Aborts a transfer that stalls for 10 seconds. The abort also emits finished, so the loop
    // below ends even when the peer never answers.
    request.setTransferTimeout(10000);
    QNetworkReply* reply = upload.isEmpty() ? manager.get(request) : manager.post(request, upload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Reply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    // The body is read whether or not the request failed, so a test can look at both the text of
    // an error page and the error itself.
    if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString();
    // The reply is a child of the manager, so it has to go while the manager still exists.
    // Everything needed from it has been copied into result by now.
    delete reply;
    return result;
}

QNetworkProxy httpProxy(quint16 port) {
    return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port);
}

QNetworkProxy socksProxy(quint16 port) {
    return QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), port);
}

// Splits the core's "down,up" text into numbers: "200150,310" gives {200150, 310}. A missing or
// unreadable part becomes 0, so a test that cares about the exact text compares readTraffic()
// itself.
QPair<qint64, qint64> traffic() {
    const QStringList parts = readTraffic().split(QLatin1Char(','));
    return {parts.value(0).toLongLong(), parts.value(1).toLongLong()};
}

// Tries to listen on the port and lets go of it on return. False therefore means that something
// still holds the port, such as an inbound that was not closed.
bool portFree(quint16 port) {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}

// A SOCKS node on loopback, tagged "proxy" because the routing rules name that tag. The password
// counts only together with a user name; without one the whole "users" member is left out and the
// node is used without login. Level 8 matches the one policy level in nodeDocument().
json socksOutbound(quint16 port, const QString& user = {}, const QString& pass = {}) {
    json server = {{"address", "127.0.0.1"}, {"level", 8}, {"port", port}};
    if (!user.isEmpty())
        server["users"] =
            json::array({{{"level", 8}, {"user", user.toStdString()}, {"pass", pass.toStdString()}}});
    return {{"protocol", "socks"}, {"settings", {{"servers", json::array({server})}}}, {"tag", "proxy"}};
}

// A vmess node on loopback with the same tag as the SOCKS one, so both fit the same document. The
// id has to equal the one in the server's client list.
json vmessOutbound(quint16 port, const QString& id) {
    return {{"tag", "proxy"},
            {"protocol", "vmess"},
            {"settings",
             {{"vnext", json::array({{{"address", "127.0.0.1"},
                                      {"port", port},
                                      {"users", json::array({{{"id", id.toStdString()},
                                                              {"alterId", 0},
                                                              {"security", "auto"},
                                                              {"level", 8}}})}}})}}},
            {"streamSettings", {{"network", "tcp"}, {"security", ""}}}};
}

// A document of the app's per-node shape: stats, policy, log, the SOCKS and HTTP
// inbounds, the proxy, direct and blackhole outbounds, dns and routing. The DNS
// servers are on loopback, so no lookup can leave the machine.
json nodeDocument(const json& proxy, quint16 socksPort, quint16 httpPort) {
    // The order of the arrays matters, because tests change entries by index: inbound 0 is SOCKS,
    // outbound 0 the node, 1 direct and 2 blackhole. With no routing rules traffic takes the first
    // outbound, which is the node.
    return {
        {"stats", json::object()},
        {"policy",
         {{"levels", {{"8", {{"connIdle", 300}, {"downlinkOnly", 1}, {"handshake", 4}, {"uplinkOnly", 1}}}}},
          {"system",
           {{"statsInboundUplink", true},
            {"statsInboundDownlink", true},
            {"statsOutboundUplink", true},
            {"statsOutboundDownlink", true}}}}},
        {"log", {{"access", ""}, {"error", ""}, {"loglevel", "none"}, {"dnsLog", false}}},
        {"inbounds",
         json::array(
             {{{"tag", "in_proxy"},
               {"port", socksPort},
               {"protocol", "socks"},
               {"listen", "127.0.0.1"},
               {"settings", {{"auth", "noauth"}, {"udp", true}, {"userLevel", 8}}},
               {"sniffing", {{"destOverride", json::array()}, {"enabled", false}, {"routeOnly", false}}}},
              {{"tag", "in_http"},
               {"port", httpPort},
               {"protocol", "http"},
               {"listen", "127.0.0.1"},
               {"settings", {{"timeout", 360}}}}})},
        {"outbounds",
         json::array(
             {proxy,
              {{"tag", "direct"}, {"protocol", "freedom"}, {"settings", {{"domainStrategy", "UseIp"}}}},
              {{"tag", "blackhole"}, {"protocol", "blackhole"}, {"settings", json::object()}}})},
        {"dns", {{"servers", json::array({"127.0.0.1"})}}},
        {"routing", {{"domainStrategy", "UseIp"}}},
    };
}

QString text(const json& doc) {
    return QString::fromStdString(doc.dump(2));
}

} // namespace

// The tests share one core in this process, one set of loopback servers and one v2ray process, all
// brought up in initTestCase(). Since the core can run a single document at a time, each test
// starts its own and cleanup() stops it before the next. Local ports are picked afresh by each
// test.
class TestCoreLibrary : public QObject {
    Q_OBJECT

    LoopbackServers* m_servers = nullptr;
    QProcess m_vmessServer;
    // Holds the server's configuration file and removes it with the test object.
    QTemporaryDir m_dir;
    // A new id for each run, written into the server's client list and into the vmess nodes, so
    // the two sides agree.
    QString m_vmessId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    quint16 m_vmessPort = 0;

    // Runs v2ray as the far end of the vmess node and returns once it accepts connections. A
    // failed check here leaves only this helper, but the failure is recorded against
    // initTestCase(), so Qt Test then runs none of the tests.
    void startV2rayServer() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("v2ray"));
        QVERIFY2(!program.isEmpty(), "Debian's v2ray program is needed (scripts/setup.sh)");
        m_vmessPort = freeLoopbackPort();
        const json config = {
            {"log", {{"loglevel", "none"}}},
            {"inbounds",
             json::array(
                 {{{"listen", "127.0.0.1"},
                   {"port", m_vmessPort},
                   {"protocol", "vmess"},
                   {"settings",
                    {{"clients", json::array({{{"id", m_vmessId.toStdString()}, {"alterId", 0}}})}}}}})},
            {"outbounds", json::array({{{"protocol", "freedom"}}})},
        };
        // Closed before the program starts, so that the whole configuration has been flushed to
        // disk when v2ray reads it.
        QFile file(m_dir.filePath(QStringLiteral("vmess-server.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(config.dump()));
        file.close();
        m_vmessServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_vmessServer.start(program, {QStringLiteral("-config"), file.fileName()});
        QVERIFY(m_vmessServer.waitForStarted(5000));
        QTcpSocket socket;
        // A started process need not be listening yet, so the port is tried again and again for up
        // to 10 seconds. The abort() returns the socket to its unconnected state, which a new
        // connectToHost() needs after a failed try.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     socket.abort();
                                     socket.connectToHost(QHostAddress::LocalHost, m_vmessPort);
                                     return socket.waitForConnected(200);
                                 }()),
                                 10000);
    }

    // Empty text means the core started; otherwise it is the core's error message.
    QString start(const json& doc) {
        const QString result = startCoreNative(text(doc));
        return result;
    }

private Q_SLOTS:
    // The core is initialised before anything else asks it for its version. The servers come up
    // next, because the probe address set at the end needs the HTTP server's port.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        try {
            initCore();
        } catch (const CoreLibraryError& e) {
            QFAIL(qPrintable(e.message()));
        }
        QVERIFY(readCoreVersion().startsWith(QStringLiteral("V2Ray 4.")));
        m_servers = new LoopbackServers;
        // A port of 0 cannot be connected to, so the run ends here instead of failing later in
        // each test.
        QVERIFY(m_servers->httpPort && m_servers->socksPort && m_servers->silentPort);
        startV2rayServer();
        // Points the delay probes at the loopback HTTP server, so measuring needs no outside
        // network.
        deployment().probeUrl = QStringLiteral("http://127.0.0.1:%1/generate_204").arg(m_servers->httpPort);
    }

    // The core goes first, while the servers it talks to still exist. This also runs after a
    // failed initTestCase(), where m_servers may still be null and deleting it does nothing.
    // Waiting after kill() lets the process end before its QProcess is destroyed.
    void cleanupTestCase() {
        stopCoreNative();
        m_vmessServer.kill();
        m_vmessServer.waitForFinished(5000);
        delete m_servers;
    }

    // Runs after each test and each data row, also when a failed check made the test return early.
    // Without it the next start would be refused as already running. A test that has stopped the
    // core itself is fine, since a second stop does nothing.
    void cleanup() { stopCoreNative(); }

    void carriesTrafficThroughNode_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("socks") << QStringLiteral("socks");
        QTest::newRow("socks with login") << QStringLiteral("socks-login");
        QTest::newRow("vmess") << QStringLiteral("vmess");
    }

    // Sends a download through the HTTP inbound and an upload through the SOCKS inbound, so each
    // row covers both ways into the core as well as the node.
    void carriesTrafficThroughNode() {
        QFETCH(QString, kind);
        const json proxy =
            kind == QLatin1String("vmess") ? vmessOutbound(m_vmessPort, m_vmessId)
            : kind == QLatin1String("socks-login")
                ? socksOutbound(m_servers->socksLoginPort, QStringLiteral("quolva"), QStringLiteral("s3cret"))
                : socksOutbound(m_servers->socksPort);
        const quint16 socksPort = freeLoopbackPort(), httpPort = freeLoopbackPort();
        QCOMPARE(start(nodeDocument(proxy, socksPort, httpPort)), QString());
        // The totals start at zero for each run of the core, so what is counted below belongs to
        // this row alone.
        QCOMPARE(traffic(), qMakePair(qint64(0), qint64(0)));

        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(m_servers->httpPort);
        Reply reply = fetch(httpProxy(httpPort), QUrl(base + QStringLiteral("/bytes/200000")));
        QCOMPARE(reply.error, QString());
        QCOMPARE(reply.body.size(), 200000);
        const auto afterDownload = traffic();
        // At least, not exactly: response headers may be counted on top of the 200000 bytes of
        // body.
        QVERIFY2(afterDownload.first >= 200000, qPrintable(readTraffic()));

        reply = fetch(socksProxy(socksPort), QUrl(base + QStringLiteral("/upload")), QByteArray(100000, 'u'));
        QCOMPARE(reply.body, QByteArray("received 100000"));
        const auto afterUpload = traffic();
        // The download's own request already counted as upload, so the growth is compared and not
        // the total. If 300 bytes had gone up before, at least 100300 are expected now.
        QVERIFY2(afterUpload.second >= afterDownload.second + 100000, qPrintable(readTraffic()));
        QVERIFY(afterUpload.first >= afterDownload.first);

        // The checks follow at once, so the stop must have closed both listeners and cleared the
        // totals by the time it returns.
        stopCoreNative();
        QCOMPARE(readTraffic(), QStringLiteral("0,0"));
        QVERIFY(portFree(socksPort));
        QVERIFY(portFree(httpPort));
    }

    void startsOnlyOnce() {
        const quint16 socksPort = freeLoopbackPort(), httpPort = freeLoopbackPort();
        const json doc = nodeDocument(socksOutbound(m_servers->socksPort), socksPort, httpPort);
        QCOMPARE(start(doc), QString());
        // The refusal comes from the running core, not from the document, which is the same one
        // that has just been accepted.
        QVERIFY(start(doc).contains(QStringLiteral("already running")));
        stopCoreNative();
        stopCoreNative(); // stopping a stopped core is harmless
        // Starting again on the same two ports also shows that the stop released them.
        QCOMPARE(start(doc), QString());
    }

    void routesWithTheDataFiles() {
        const quint16 socksPort = freeLoopbackPort(), httpPort = freeLoopbackPort();
        json doc = nodeDocument(socksOutbound(m_servers->socksPort), socksPort, httpPort);
        doc["inbounds"][0]["sniffing"] = {
            {"enabled", true}, {"destOverride", {"http", "tls", "quic"}}, {"routeOnly", true}};
        doc["routing"] = {
            {"domainStrategy", "AsIs"},
            {"rules",
             json::array(
                 {{{"type", "field"}, {"domain", {"geosite:category-ads-all"}}, {"outboundTag", "blackhole"}},
                  {{"type", "field"}, {"ip", {"geoip:private"}}, {"outboundTag", "direct"}},
                  {{"type", "field"}, {"port", "0-65535"}, {"outboundTag", "proxy"}}})},
            {"balancers", json::array()}};
        QCOMPARE(start(doc), QString());
        // The SOCKS server is shared with other tests, and the exact comparison at the end must
        // see this test's connections only.
        m_servers->socks->clearTargets();
        const QString port = QString::number(m_servers->httpPort);

        // A private address goes direct: the SOCKS node never sees it.
        Reply reply = fetch(httpProxy(httpPort), QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
        QCOMPARE(reply.body, QByteArray("hello"));
        // An ad domain is blocked.
        reply = fetch(httpProxy(httpPort), QUrl(QStringLiteral("http://ads.doubleclick.net:%1/").arg(port)));
        // Only the missing page is checked, because how a blackholed request ends, by an error or
        // an empty answer, does not matter here.
        QVERIFY(reply.body != QByteArray("hello"));
        // Anything else goes through the node, by name.
        reply = fetch(httpProxy(httpPort), QUrl(QStringLiteral("http://www.example.test:%1/").arg(port)));
        QCOMPARE(reply.body, QByteArray("hello"));
        // One entry in the whole list proves two things: the node was given the name and not an
        // address, and neither of the two earlier requests reached it.
        QCOMPARE(m_servers->socks->targets(), QStringList{QStringLiteral("www.example.test:") + port});
    }

    void bindsDirectTrafficToTheNamedInterface_data() {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<bool>("reaches");
        QTest::newRow("loopback") << QStringLiteral("lo") << true;
        QTest::newRow("missing interface") << QStringLiteral("quolva-none0") << false;
    }

    // The page server is on loopback, so direct traffic bound to "lo" reaches it, while binding to
    // an interface that does not exist must fail.
    void bindsDirectTrafficToTheNamedInterface() {
        QFETCH(QString, interfaceName);
        QFETCH(bool, reaches);
        const quint16 socksPort = freeLoopbackPort(), httpPort = freeLoopbackPort();
        // The node points at a port where no server was started, so a "hello" can have come only
        // through the direct outbound.
        json doc = nodeDocument(socksOutbound(freeLoopbackPort()), socksPort, httpPort);
        // Outbound 1 is the direct one, by the order in nodeDocument().
        doc["outbounds"][1]["streamSettings"] = {{"sockopt", {{"interface", interfaceName.toStdString()}}}};
        doc["routing"] = {
            {"domainStrategy", "AsIs"},
            {"rules",
             json::array({{{"type", "field"}, {"ip", {"geoip:private"}}, {"outboundTag", "direct"}}})}};
        QCOMPARE(start(doc), QString());
        const Reply reply =
            fetch(httpProxy(httpPort), QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_servers->httpPort)));
        // One comparison serves both rows: the page must arrive when reaches is true and must not
        // when it is false.
        QCOMPARE(reply.body == QByteArray("hello"), reaches);
    }

    void runsTheAppsLoadBalancedDocument() {
        // Node kinds this core lacks are left out as long as the balancer keeps one;
        // the observatory and the balancing strategy are not known here.
        const quint16 socksPort = freeLoopbackPort(), httpPort = freeLoopbackPort();
        // The tags of the three nodes share the prefix "quolva-node-", which is what the balancer
        // selects by. Only the SOCKS node, 0001, can run in this core.
        json hysteria = {{"protocol", "hysteria"},
                         {"settings", {{"address", "127.0.0.1"}, {"port", 1}, {"version", 2}}},
                         {"streamSettings", {{"network", "hysteria"}, {"security", "tls"}}},
                         {"tag", "quolva-node-0000"}};
        json node = socksOutbound(m_servers->socksPort);
        node["tag"] = "quolva-node-0001";
        json wireguard = {
            {"protocol", "wireguard"},
            {"settings", {{"address", {"10.0.0.2/32"}}, {"secretKey", "x"}, {"peers", json::array()}}},
            {"tag", "quolva-node-0002"}};
        json doc = nodeDocument(hysteria, socksPort, httpPort);
        // The new array is built from copies of the old direct and blackhole entries before it
        // replaces the old one.
        doc["outbounds"] = json::array({hysteria, node, wireguard, doc["outbounds"][1], doc["outbounds"][2]});
        doc["routing"] = {
            {"domainStrategy", "AsIs"},
            {"rules",
             json::array(
                 {{{"type", "field"}, {"port", "0-65535"}, {"balancerTag", "quolva-load-balanced"}}})},
            {"balancers",
             json::array({{{"tag", "quolva-load-balanced"},
                           {"selector", {"quolva-node-"}},
                           {"fallbackTag", "quolva-node-0000"},
                           {"strategy", {{"type", "leastLoad"}, {"settings", {{"expected", 2}}}}}}})}};
        doc["burstObservatory"] = {
            {"subjectSelector", {"quolva-node-"}},
            {"pingConfig", {{"destination", "http://127.0.0.1:9/generate_204"}, {"interval", "30s"}}}};
        // The document has to be accepted although its fallback tag names node 0000, one of those
        // left out.
        QCOMPARE(start(doc), QString());
        const Reply reply =
            fetch(httpProxy(httpPort), QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_servers->httpPort)));
        // The rule sends all ports to the balancer, so the page can have come only through node
        // 0001, the one member left.
        QCOMPARE(reply.body, QByteArray("hello"));
        QVERIFY(traffic().first > 0);
    }

    void refusesDocuments_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("error");
        const quint16 s = freeLoopbackPort(), h = freeLoopbackPort();
        // The node slot holds an empty object as a placeholder. Both helpers below work on a copy
        // and fill the slot, so the rows do not affect one another.
        const json good = nodeDocument(json::object(), s, h);
        auto withProxy = [&](const json& proxy) {
            json doc = good;
            doc["outbounds"][0] = proxy;
            return text(doc);
        };
        // The node is a well-formed one that is never contacted, which leaves the rule as the only
        // thing to refuse. For example, "ip" and "geoip:zz" give a rule whose "ip" is
        // ["geoip:zz"].
        auto withRule = [&](const char* member, const char* value) {
            json doc = good;
            doc["outbounds"][0] = socksOutbound(1);
            doc["routing"]["rules"] =
                json::array({{{"type", "field"}, {member, {value}}, {"outboundTag", "direct"}}});
            return text(doc);
        };
        QTest::newRow("not JSON") << QStringLiteral("{ \"inbounds\": [ }")
                                  << QStringLiteral("failed to read config file");
        QTest::newRow("unknown country")
            << withRule("ip", "geoip:zz") << QStringLiteral("country not found in geoip.dat: zz");
        QTest::newRow("unknown site list") << withRule("domain", "geosite:no-such-list")
                                           << QStringLiteral("list not found in geosite.dat: no-such-list");
        QTest::newRow("hysteria node")
            << withProxy({{"protocol", "hysteria"},
                          {"settings", {{"address", "127.0.0.1"}, {"port", 1}}},
                          {"tag", "proxy"}})
            << QStringLiteral("outbound \"proxy\" (hysteria) cannot run in this core");
        // Turns the vmess node into a VLESS one, which has the same "vnext" layout but needs
        // "encryption" on the user.
        json reality = vmessOutbound(1, m_vmessId);
        reality["protocol"] = "vless";
        reality["settings"]["vnext"][0]["users"][0]["encryption"] = "none";
        reality["streamSettings"]["security"] = "reality";
        QTest::newRow("reality") << withProxy(reality)
                                 << QStringLiteral("security \"reality\" is not available");
        json vision = reality;
        // Goes back from "reality" to plain TLS, so that the flow is what gets refused and not the
        // security setting copied from the row before.
        vision["streamSettings"]["security"] = "tls";
        vision["settings"]["vnext"][0]["users"][0]["flow"] = "xtls-rprx-vision";
        QTest::newRow("vision flow") << withProxy(vision)
                                     << QStringLiteral("VLESS flow \"xtls-rprx-vision\"");
        json grpc = vmessOutbound(1, m_vmessId);
        grpc["streamSettings"]["network"] = "grpc";
        QTest::newRow("grpc transport")
            << withProxy(grpc) << QStringLiteral("transport \"grpc\" is not available");
    }

    // The message may carry more text around the expected part, so it is searched and not
    // compared. The totals show that a refused document leaves no traffic counted.
    void refusesDocuments() {
        QFETCH(QString, config);
        QFETCH(QString, error);
        const QString result = startCoreNative(config);
        QVERIFY2(result.contains(error), qPrintable(result));
        QCOMPARE(readTraffic(), QStringLiteral("0,0"));
    }

    void refusesATakenPort() {
        // Holds a port chosen by the system until the test returns, so the core's SOCKS inbound
        // finds it taken.
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost));
        const json doc =
            nodeDocument(socksOutbound(m_servers->socksPort), holder.serverPort(), freeLoopbackPort());
        const QString result = start(doc);
        QVERIFY2(result.contains(QStringLiteral("address already in use")), qPrintable(result));
    }

    void measuresOutboundDelay() {
        // The slow cases run side by side, which also shows the calls are safe from
        // several threads at once.
        const quint16 s = freeLoopbackPort(), h = freeLoopbackPort();
        // All documents name the same two inbound ports. Probes running at once would collide if
        // they opened them, so this works only as long as a probe leaves the inbounds closed.
        const QString answering = text(nodeDocument(socksOutbound(m_servers->socksPort), s, h));
        const QString refusing = text(nodeDocument(socksOutbound(freeLoopbackPort()), s, h));
        const QString silent = text(nodeDocument(socksOutbound(m_servers->silentPort), s, h));
        const QString vmess = text(nodeDocument(vmessOutbound(m_vmessPort, m_vmessId), s, h));
        // The clock starts inside the worker, so time spent waiting for a free pool thread does
        // not count towards the limits below.
        auto timed = [](const QString& config) {
            QElapsedTimer timer;
            timer.start();
            const qint64 delay = measureOutboundInWorker(config);
            return qMakePair(delay, timer.elapsed());
        };
        QList<QFuture<QPair<qint64, qint64>>> answers;
        // Even numbers take the SOCKS node and odd ones the vmess node, three probes of each.
        for (int i = 0; i < 6; ++i)
            answers << QtConcurrent::run(timed, i % 2 ? vmess : answering);
        auto refused = QtConcurrent::run(timed, refusing);
        auto unanswered = QtConcurrent::run(timed, silent);
        const int probesBefore = m_servers->http->probes;

        // result() blocks without running an event loop here, so the loopback servers have to
        // answer without the help of this thread.
        for (auto& answer : answers)
            QVERIFY2(answer.result().first > 0, qPrintable(QString::number(answer.result().first)));
        QVERIFY(m_servers->http->probes >= probesBefore + 6 * 5 || m_servers->http->probes >= 30);
        QCOMPARE(refused.result().first, qint64(-1));
        // A closed port is refused at once, so this must not take as long as waiting for a
        // timeout.
        QVERIFY2(refused.result().second < 3000, qPrintable(QString::number(refused.result().second)));
        QCOMPARE(unanswered.result().first, qint64(-1));
        // The silent server gives no answer, so only the probe's own timeout ends this case. The
        // limit shows that there is one.
        QVERIFY2(unanswered.result().second < 8000, qPrintable(QString::number(unanswered.result().second)));
        // The probe ran without a running connection, and started none.
        QCOMPARE(readTraffic(), QStringLiteral("0,0"));
        // The inbound port named in the documents is still free, so no probe left a listener
        // behind.
        QVERIFY(portFree(s));
    }

    // Unlike the outbound probe, this one measures through the core that is running, so each case
    // starts its own document first: an answering node, a refusing one and a silent one.
    void measuresDelayOfTheRunningCore() {
        QCOMPARE(measureActiveInWorker(), qint64(-1)); // nothing runs

        const quint16 s = freeLoopbackPort(), h = freeLoopbackPort();
        QCOMPARE(start(nodeDocument(socksOutbound(m_servers->socksPort), s, h)), QString());
        const qint64 answered = QtConcurrent::run(measureActiveInWorker).result();
        QVERIFY2(answered > 0, qPrintable(QString::number(answered)));
        QVERIFY(traffic().first > 0); // the probes went through the connection
        stopCoreNative();

        // The same inbound ports serve all three starts, which needs the stop before each to have
        // released them.
        QCOMPARE(start(nodeDocument(socksOutbound(freeLoopbackPort()), s, h)), QString());
        QCOMPARE(QtConcurrent::run(measureActiveInWorker).result(), qint64(-1));
        stopCoreNative();

        QCOMPARE(start(nodeDocument(socksOutbound(m_servers->silentPort), s, h)), QString());
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(QtConcurrent::run(measureActiveInWorker).result(), qint64(-1));
        // The time limit matters for the silent node, where nothing but a timeout can end the
        // probe. The core still runs here; cleanup() stops it.
        QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
    }
};

// No GUI is needed, so the test runs without a display, but it still gets the application object
// that Qt's event loop and network classes rely on.
QTEST_GUILESS_MAIN(TestCoreLibrary)
#include "tst_core_library.moc"
