// The public IP check against the fake backend's /json: directly, and through
// a SOCKS5 proxy (microsocks, whose outgoing connections come from 127.0.0.2,
// so the fake can tell the two roads apart); the serial and state test that
// drops late answers; status codes and bodies that change nothing.

#include "FakeBackend.h"
#include "PublicIpCheck.h"
#include "tst_vpn_engine_servers.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QPointer>
#include <QProcess>
#include <QTest>

using namespace quolva;
using namespace quolva::test;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// The dashboard's side of a check.
class FakeDashboard : public QObject, public PublicIpTarget {
public:
    // The defaults describe a visible, disconnected dashboard whose newest check is number 1, so
    // check(&dashboard, 1) is applied unless a test changes one of them first.
    bool shown = true;
    quint64 serial = 1;
    ConnectionState state = ConnectionState::disconnected;
    int socksPort = 0;
    // Counts the calls of applyPublicIp. The values alone could not tell "nothing was applied"
    // from "applied with neither an address nor a location".
    int applied = 0;
    std::optional<QString> ip;
    std::optional<QString> location;

    // The dashboard is its own owner object, so deleting it, as dashboardGoneOrHidden does, ends
    // owner and target together while a check is still waiting.
    QObject* publicIpOwner() override { return this; }
    bool publicIpTargetShown() const override { return shown; }
    quint64 currentIpCheckSerial() const override { return serial; }
    ConnectionState currentState() const override { return state; }
    int engineSocksPort() const override { return socksPort; }
    // Overwrites both values even with nullopt, so an answer that lacks a field erases what an
    // earlier check left there.
    void applyPublicIp(std::optional<QString> newIp, std::optional<QString> newLocation) override {
        ++applied;
        ip = std::move(newIp);
        location = std::move(newLocation);
    }
};

// Runs one check to its end; waitFor spins a nested event loop meanwhile. The state is read from
// the dashboard as the check starts, while the caller passes the serial itself. Tests that must
// change something in mid-flight call checkPublicIp directly and wait later.
PublicIpCheckResult check(FakeDashboard* dashboard, quint64 serial) {
    return QCoro::waitFor(checkPublicIp(dashboard, dashboard->state, serial));
}

} // namespace

class PublicIpTest : public QObject {
    Q_OBJECT

    FakeBackend m_backend;
    // One proxy process serves the whole class: started in initTestCase, killed in
    // cleanupTestCase.
    QProcess m_socks;
    quint16 m_socksPort = 0;
    // What /json answers, by the caller's address; the requests it saw.
    Json m_directAnswer;
    // Given to callers that arrive from the proxy's outgoing address. It differs from the direct
    // answer in each field, so the applied values also show which road was taken.
    Json m_proxiedAnswer;
    int m_status = 200;
    // When not empty, sent as it stands in place of both Json answers. An empty body therefore
    // cannot be served this way.
    QByteArray m_rawBody;
    // Copied into an answer when its request arrives, so a later change affects later requests and
    // not one that is already held back.
    int m_delayMs = 0;
    QList<RecordedRequest> m_seen;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_backend.start());
        m_backend.useAsDeployment();
        // The handler reads the members anew at each request, so a test steers the backend by
        // setting them and needs no route of its own.
        m_backend.route("GET", QStringLiteral("json"), [this](const RecordedRequest& request) {
            // Recorded on arrival, before any delay, so a test can wait for m_seen to grow and
            // know that the request is in while its answer is still pending.
            m_seen << request;
            const bool proxied =
                request.peerAddress == QLatin1String(enginetest::ProxyServers::kSocksOutgoingAddress);
            FakeAnswer answer = m_rawBody.isEmpty()
                                    ? FakeAnswer::json(proxied ? m_proxiedAnswer : m_directAnswer, m_status)
                                    : FakeAnswer::text(m_rawBody, "application/json", m_status);
            answer.delayMs = m_delayMs;
            return answer;
        });

        // The port is picked first because microsocks has to be told where to listen; the same
        // number later goes into the dashboard's socksPort.
        m_socksPort = enginetest::freeLoopbackPort();
        m_socks.start(QStringLiteral("microsocks"),
                      {QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                       QString::number(m_socksPort), QStringLiteral("-b"),
                       QLatin1String(enginetest::ProxyServers::kSocksOutgoingAddress)});
        QVERIFY2(m_socks.waitForStarted(5000), "microsocks (scripts/setup.sh installs it)");
        // A started process may not listen yet. Without this wait the first proxied check could be
        // refused by a port that opens a moment later.
        QVERIFY(enginetest::waitForPort(m_socksPort));
    }

    void cleanupTestCase() {
        m_socks.kill();
        m_socks.waitForFinished(3000);
    }

    // Runs before each test function and each data row, so a status, raw body or delay set by one
    // case does not reach the next. The proxy keeps running.
    void init() {
        m_directAnswer = {{"ip", "127.0.0.1"}, {"city", "Hanoi"}, {"country", "VN"}};
        m_proxiedAnswer = {{"ip", "127.0.0.2"}, {"city", "Singapore"}, {"country", "SG"}};
        m_status = 200;
        m_rawBody.clear();
        m_delayMs = 0;
        m_seen.clear();
    }

    void directWhenDisconnectedProxiedWhenConnected() {
        FakeDashboard dashboard;
        // Set before the direct check as well: with a usable proxy port on offer, it must be the
        // disconnected state that makes the request go direct.
        dashboard.socksPort = m_socksPort;
        // Milliseconds scaled to microseconds, the unit of the "_" query value: 1700000000123 ms
        // becomes 1700000000123000.
        const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1000;
        auto result = check(&dashboard, 1);
        QCOMPARE(result.outcome, PublicIpCheckOutcome::applied);
        QCOMPARE(dashboard.ip, std::optional<QString>(QStringLiteral("127.0.0.1")));
        QCOMPARE(dashboard.location, std::optional<QString>(QStringLiteral("Hanoi")));

        QCOMPARE(m_seen.size(), 1);
        const RecordedRequest& direct = m_seen.first();
        QCOMPARE(direct.peerAddress, QStringLiteral("127.0.0.1"));
        QCOMPARE(direct.header("Accept"), QByteArray("application/json"));
        QCOMPARE(direct.header("Cache-Control"), QByteArray("no-cache, no-store"));
        QCOMPARE(direct.header("Pragma"), QByteArray("no-cache"));
        QCOMPARE(direct.query.size(), 1);
        bool ok = false;
        // A missing "_" becomes an empty string, which toLongLong rejects, so ok turns false
        // instead of the value passing as 0.
        const qint64 micros = direct.queryValue(QStringLiteral("_")).value_or(QString()).toLongLong(&ok);
        QVERIFY(ok);
        // The clock here is cut to whole milliseconds, hence the extra 1000. A stamp ending in
        // 123456 µs, compared within the same millisecond, meets a reading of 123000 and passes
        // because the limit is 124000.
        QVERIFY(micros >= before && micros <= QDateTime::currentMSecsSinceEpoch() * 1000 + 1000);

        dashboard.state = ConnectionState::connected;
        // The dashboard's serial and the one passed to the check have to move together; a mismatch
        // would drop the answer.
        dashboard.serial = 2;
        result = check(&dashboard, 2);
        QCOMPARE(result.outcome, PublicIpCheckOutcome::applied);
        QCOMPARE(dashboard.ip, std::optional<QString>(QStringLiteral("127.0.0.2")));
        QCOMPARE(dashboard.location, std::optional<QString>(QStringLiteral("Singapore")));
        QCOMPARE(m_seen.size(), 2);
        QCOMPARE(m_seen.last().header("Pragma"), QByteArray("no-cache"));
    }

    void locationFromTheAnswer_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("ip");       // "<none>" for none
        QTest::addColumn<QString>("location"); // "<none>" for none
        QTest::newRow("city") << R"({"ip":"1.2.3.4","city":"Hanoi","country":"VN"})"
                              << "1.2.3.4"
                              << "Hanoi";
        QTest::newRow("no city") << R"({"ip":"1.2.3.4","country":"VN"})"
                                 << "1.2.3.4"
                                 << "VN";
        QTest::newRow("null city") << R"({"ip":"1.2.3.4","city":null,"country":"VN"})"
                                   << "1.2.3.4"
                                   << "VN";
        // An empty city is not a missing one: it does not fall back to the country as the two rows
        // above do, and it ends as no location at all.
        QTest::newRow("empty city") << R"({"ip":"1.2.3.4","city":"","country":"VN"})"
                                    << "1.2.3.4"
                                    << "<none>";
        QTest::newRow("nothing but ip") << R"({"ip":"1.2.3.4"})"
                                        << "1.2.3.4"
                                        << "<none>";
        QTest::newRow("no ip") << R"({"city":"Hanoi"})"
                               << "<none>"
                               << "Hanoi";
        // Numbers are taken as their text, so 1234 arrives as "1234" and is not treated as
        // missing.
        QTest::newRow("numbers") << R"({"ip":1234,"city":5})"
                                 << "1234"
                                 << "5";
        QTest::newRow("empty object") << "{}"
                                      << "<none>"
                                      << "<none>";
    }
    void locationFromTheAnswer() {
        QFETCH(QString, answer);
        QFETCH(QString, ip);
        QFETCH(QString, location);
        m_rawBody = answer.toUtf8();
        FakeDashboard dashboard;
        // Starting from "old" shows that a missing field is written as nullopt; had the check left
        // it alone, "old" would remain and fail the comparison.
        dashboard.ip = QStringLiteral("old");
        dashboard.location = QStringLiteral("old");
        QCOMPARE(check(&dashboard, 1).outcome, PublicIpCheckOutcome::applied);
        QCOMPARE(dashboard.ip.value_or(QStringLiteral("<none>")), ip);
        QCOMPARE(dashboard.location.value_or(QStringLiteral("<none>")), location);
    }

    void answersThatChangeNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<PublicIpCheckOutcome>("outcome");
        QTest::addColumn<QString>("diagnostic");
        // The body of the two status rows is a valid answer, so the status alone must be what
        // stops it. Such an outcome carries no diagnostic.
        QTest::newRow("status 500") << 500 << QByteArray(R"({"ip":"9.9.9.9"})") << PublicIpCheckOutcome::notOk
                                    << QString();
        QTest::newRow("status 404") << 404 << QByteArray(R"({"ip":"9.9.9.9"})") << PublicIpCheckOutcome::notOk
                                    << QString();
        QTest::newRow("not json") << 200 << QByteArray("<html>rate limited</html>")
                                  << PublicIpCheckOutcome::failed
                                  << "Public IP check failed (direct): the answer is not a JSON object";
        // This body parses as JSON but is a list, and it gets the same diagnostic as a body that
        // does not parse.
        QTest::newRow("a list") << 200 << QByteArray(R"(["9.9.9.9"])") << PublicIpCheckOutcome::failed
                                << "Public IP check failed (direct): the answer is not a JSON object";
    }
    void answersThatChangeNothing() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(PublicIpCheckOutcome, outcome);
        QFETCH(QString, diagnostic);
        m_status = status;
        m_rawBody = body;
        FakeDashboard dashboard;
        const auto result = check(&dashboard, 1);
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(result.diagnostic, diagnostic);
        // Checked through the counter, because ip and location start empty and would look the same
        // after an empty answer was applied.
        QCOMPARE(dashboard.applied, 0);
    }

    // The diagnostic names the road that failed. Just the prefix is compared, since the rest is
    // the text of the network error.
    void networkFailuresByRoad() {
        FakeDashboard dashboard;
        // Direct: nothing listens at the service's port.
        QString failure =
            QCoro::waitFor(
                checkPublicIp(&dashboard, ConnectionState::disconnected, 1,
                              QStringLiteral("https://127.0.0.1:%1/json").arg(unusedLoopbackPort())))
                .diagnostic;
        QVERIFY2(failure.startsWith(QLatin1String("Public IP check failed (direct): ")), qPrintable(failure));
        // Through SOCKS5: nothing listens at the engine's port.
        dashboard.state = ConnectionState::connected;
        dashboard.socksPort = unusedLoopbackPort();
        failure = check(&dashboard, 1).diagnostic;
        QVERIFY2(failure.startsWith(QLatin1String("Public IP check failed (SOCKS5): ")), qPrintable(failure));
        // A certificate that is not trusted is a failure, never an answer.
        FakeBackend untrusted(FakeBackend::Options{true, nullptr});
        QVERIFY(untrusted.start());
        // Back to the direct road: left connected, the request would fail at the dead SOCKS port
        // and the certificate would not be put to the test.
        dashboard.state = ConnectionState::disconnected;
        const auto result = QCoro::waitFor(
            checkPublicIp(&dashboard, dashboard.state, 1, untrusted.url(QStringLiteral("json"))));
        QCOMPARE(result.outcome, PublicIpCheckOutcome::failed);
        // One dashboard went through all three failures, so a count of 0 covers each of them.
        QCOMPARE(dashboard.applied, 0);
    }

    // Both checks run in the same state, so the serial is the sole difference between the answer
    // that is applied and the one that is dropped.
    void lateAnswerOfAnOlderCheckIsDropped() {
        FakeDashboard dashboard;
        m_delayMs = 400;
        auto older = checkPublicIp(&dashboard, dashboard.state, 1);
        // The request must have arrived before the delay and answer change below. Otherwise the
        // older check would be served the newer values without any delay.
        QTRY_COMPARE(m_seen.size(), 1);
        // A state change meanwhile: the dashboard starts a newer check.
        dashboard.serial = 2;
        m_delayMs = 0;
        m_directAnswer = {{"ip", "10.0.0.2"}, {"city", "Da Nang"}};
        const auto newer = QCoro::waitFor(checkPublicIp(&dashboard, dashboard.state, 2));
        QCOMPARE(newer.outcome, PublicIpCheckOutcome::applied);
        QCOMPARE(dashboard.ip, std::optional<QString>(QStringLiteral("10.0.0.2")));
        // The held answer, still the "Hanoi" one of init, comes in after the newer was applied.
        // The count and location below show that it overwrote nothing.
        QCOMPARE(QCoro::waitFor(older).outcome, PublicIpCheckOutcome::dropped);
        QCOMPARE(dashboard.applied, 1);
        QCOMPARE(dashboard.location, std::optional<QString>(QStringLiteral("Da Nang")));
    }

    // The serial stays 1 throughout, so the state alone must cause the drop: a proxied address
    // would be wrong for a dashboard that is now disconnected.
    void answerForAStateThatChangedIsDropped() {
        FakeDashboard dashboard;
        dashboard.state = ConnectionState::connected;
        dashboard.socksPort = m_socksPort;
        m_delayMs = 300;
        auto pending = checkPublicIp(&dashboard, dashboard.state, 1);
        QTRY_COMPARE(m_seen.size(), 1);
        dashboard.state = ConnectionState::disconnected; // the connection dropped
        QCOMPARE(QCoro::waitFor(pending).outcome, PublicIpCheckOutcome::dropped);
        QCOMPARE(dashboard.applied, 0);
    }

    void dashboardGoneOrHidden() {
        m_delayMs = 300;
        // On the heap, so that it can be deleted while the check is suspended with its answer on
        // the way.
        auto* dashboard = new FakeDashboard;
        auto pending = checkPublicIp(dashboard, dashboard->state, 1);
        QTRY_COMPARE(m_seen.size(), 1);
        delete dashboard;
        // The waiting check has to notice that its target is gone and end as dropped, without
        // calling into the deleted dashboard.
        QCOMPARE(QCoro::waitFor(pending).outcome, PublicIpCheckOutcome::dropped);

        FakeDashboard hidden;
        hidden.shown = false;
        // State and serial both match here, so being hidden is reason enough to drop the answer.
        QCOMPARE(check(&hidden, 1).outcome, PublicIpCheckOutcome::dropped);
        QCOMPARE(hidden.applied, 0);
    }
};

QTEST_GUILESS_MAIN(PublicIpTest)
#include "tst_public_ip.moc"
