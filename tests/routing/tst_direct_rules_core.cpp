// A Direct list that mixes an address list and a domain, on the real core library:
// a request to a web server on 127.0.0.1 goes direct, while the node the rest of
// the traffic would take is a proxy that does not exist. The same document with
// both kinds in one rule (which the core matches only when both match) sends the
// request to that proxy, and it fails.

#include "ConnectionConfig.h"
#include "CoreLibrary.h"
#include "RoutingRules.h"
#include "tst_vpn_engine_servers.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTest>

using namespace quolva;
using namespace enginetest;
using Json = nlohmann::ordered_json;

namespace {

struct Fetched {
    int status = 0;
    QByteArray body;
};

Fetched fetchThroughHttpProxy(quint16 proxyPort, const QUrl& url) {
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxyPort));
    QNetworkRequest request(url);
    request.setTransferTimeout(8000);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

RoutingRuleSet directPrivateAndDomain() {
    RoutingRuleSet set;
    set.direct = {RoutingRule{RoutingMatcherType::geoIp, QStringLiteral("private")},
                  RoutingRule{RoutingMatcherType::domain, QStringLiteral("example.com")}};
    return set;
}

// The app's document for a socks node on a closed port, its inbounds moved to
// free ports (the fixed local ports belong to the engine's tests). Returns the
// HTTP inbound's port.
quint16 buildDocument(Json& document, quint16 deadProxyPort) {
    const QString link = QStringLiteral("socks://127.0.0.1:%1#Gone").arg(deadProxyPort);
    const ConfigBuildResult built =
        buildConnectionConfigNow(LoadBalancingStrategy::leastPing, false, false, directPrivateAndDomain(),
                                 {QStringLiteral("Gone")}, {link}, currentConnectionConfigContext());
    document = Json::parse(built.configJson.toStdString());
    quint16 httpPort = 0;
    for (Json& inbound : document["inbounds"]) {
        const quint16 port = freeLoopbackPort();
        inbound["port"] = port;
        if (inbound.value("protocol", "") == "http")
            httpPort = port;
    }
    return httpPort;
}

} // namespace

class DirectRulesCoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WebServer> m_web;

    Fetched fetchWith(const Json& document, quint16 httpPort) {
        const QString error = startCoreNative(QString::fromStdString(document.dump()));
        if (!error.isEmpty()) {
            qWarning("core refused the document: %s", qPrintable(error));
            return {};
        }
        waitForPort(httpPort);
        const Fetched fetched =
            fetchThroughHttpProxy(httpPort, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_web->port())));
        stopCoreNative();
        return fetched;
    }

private Q_SLOTS:
    void initTestCase() {
        try {
            initCore();
        } catch (const CoreLibraryError& e) {
            QFAIL(qPrintable(e.message()));
        }
        m_web = std::make_unique<WebServer>();
        QVERIFY(m_web->port() != 0);
    }

    void loopbackGoesDirect() {
        Json document;
        const quint16 httpPort = buildDocument(document, freeLoopbackPort());
        QVERIFY(httpPort != 0);
        const Json& rules = document["routing"]["rules"];
        QCOMPARE(rules[0].dump(), R"({"type":"field","ip":["geoip:private"],"outboundTag":"direct"})");
        QCOMPARE(rules[1].dump(),
                 R"({"type":"field","domain":["domain:example.com"],"outboundTag":"direct"})");

        const int before = m_web->requests();
        const Fetched fetched = fetchWith(document, httpPort);
        QCOMPARE(fetched.status, 200);
        QCOMPARE(fetched.body, QByteArray(WebServer::kGreeting));
        QCOMPARE(m_web->requests(), before + 1);
    }

    // What the rule list gave before: one rule holding both members.
    void oneRuleWithBothKindsMissesLoopback() {
        Json document;
        const quint16 httpPort = buildDocument(document, freeLoopbackPort());
        Json& rules = document["routing"]["rules"];
        Json merged = rules[0];
        merged.erase("outboundTag");
        merged["domain"] = rules[1]["domain"];
        merged["outboundTag"] = "direct";
        rules.erase(rules.begin());
        rules[0] = merged;

        const int before = m_web->requests();
        const Fetched fetched = fetchWith(document, httpPort);
        QVERIFY(fetched.status != 200);
        QCOMPARE(m_web->requests(), before);
    }
};

QTEST_GUILESS_MAIN(DirectRulesCoreTest)
#include "tst_direct_rules_core.moc"
