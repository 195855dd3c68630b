// The connection engine against a fake core, tunnel helper and desktop proxy:
// the order of its steps, its log lines and reports, the port choice, name
// resolution per mode, the document patch and the routing-table reading.

#include "PortProbe.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "TunnelHelper.h"
#include "VpnEngine.h"

#include <QCoroTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <nlohmann/json.hpp>

using namespace quolva;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// A per-node document as the builders write it, compact.
QString nodeDocument(const QString& serverHost = QStringLiteral("vps.example.invalid")) {
    // The http inbound says 10808 while a default start gives that inbound 10810, so a port the
    // engine failed to patch shows up in a comparison. The default host has no entry in the fake
    // DNS table and therefore stays unresolved unless a test adds one.
    Json doc = {
        {"stats", Json::object()},
        {"log", {{"loglevel", "none"}}},
        {"inbounds", Json::array({{{"tag", "in_proxy"},
                                   {"port", 10809},
                                   {"protocol", "socks"},
                                   {"listen", "127.0.0.1"},
                                   {"settings", {{"auth", "noauth"}, {"udp", true}, {"userLevel", 8}}}},
                                  {{"tag", "in_http"},
                                   {"port", 10808},
                                   {"protocol", "http"},
                                   {"listen", "127.0.0.1"},
                                   {"settings", {{"timeout", 360}}}}})},
        {"outbounds",
         Json::array(
             {{{"tag", "proxy"},
               {"protocol", "vmess"},
               {"settings",
                {{"vnext", Json::array({{{"address", serverHost.toStdString()},
                                         {"port", 443},
                                         {"users", Json::array({{{"id", "x"}}})}}})}}}},
              {{"tag", "direct"}, {"protocol", "freedom"}, {"settings", {{"domainStrategy", "UseIp"}}}},
              {{"tag", "blackhole"}, {"protocol", "blackhole"}, {"settings", Json::object()}}})},
        {"routing", {{"domainStrategy", "UseIp"}}},
    };
    return QString::fromStdString(doc.dump());
}

// Replaces routing.rules and keeps the rest of the routing object, such as its domainStrategy. The
// rules may be any JSON value: ruleTests also passes an object where a list belongs.
QString withRules(const QString& document, const Json& rules) {
    Json doc = Json::parse(document.toStdString());
    doc["routing"]["rules"] = rules;
    return QString::fromStdString(doc.dump());
}

// Parses with exceptions switched off, so text that is not JSON gives a discarded value instead of
// a throw at this point. That also covers the empty string that m_startedDocuments.value(0)
// returns when the core was never started.
Json decode(const QString& text) {
    return Json::parse(text.toStdString(), nullptr, false);
}

// Waited on with QCoro::waitFor, this keeps the event loop turning for the given time, so that
// timers and suspended coroutines of the engine go on meanwhile. A blocking sleep would hold them
// up and hide a stray traffic report.
QCoro::Task<> pause(std::chrono::milliseconds duration) {
    co_await QCoro::sleepFor(duration);
}

} // namespace

// Each test builds an engine whose platform functions are lambdas on this object. They note the
// calls in the lists below and answer from the member variables, so a test sets the answers, runs
// the engine on the event loop, then compares whole lists to check the order as well as the
// content. Engine callbacks write into this object too, so a coroutine still under way must end
// before the object goes away.
class VpnEngineTest : public QObject {
    Q_OBJECT

    // What the fakes saw and will answer.
    QList<V2rayStatus> m_reports;
    // Lines from the engine's log callback in the order they came. Many tests compare the whole
    // list, so one extra or reworded line in the engine fails them.
    QStringList m_logs;
    QStringList m_calls; // "startCore", "stopCore", "apply http socks", "clear", "helper ...", "stopHelper"
    // The text given to startCore, that is, the document after patching. Index 0 is the first try
    // and index 1 the retry on new ports.
    QStringList m_startedDocuments;
    // An empty answer means that the core started; other text is the reason it did not.
    QString m_startAnswer;
    QStringList m_startAnswers; // taken one by one before m_startAnswer
    // What the core's counters read as, in the form "down,up".
    QString m_traffic;
    bool m_trafficThrows = false;
    // Filled together with m_portsAvoided, one entry per request, so the same index in both lists
    // belongs to the same request.
    QList<int> m_portRequests;
    QList<QList<int>> m_portsAvoided;
    QHash<int, int> m_portAnswers; // preferred -> given; others are given as asked
    // Keys are in lower case because fakeResolve lowers the name before the lookup. A name that is
    // missing here gives an empty list, which the engine takes as unresolved.
    QHash<QString, QStringList> m_dns;
    // Read together with m_helperError: false without an error text stands for a start the user
    // cancelled, false with a text for a failed one.
    bool m_helperAnswer = true;
    std::optional<QString> m_helperError;
    // The callback from the latest helper start, kept so that a test can play the helper's
    // unexpected exit at a moment of its choosing. It is empty until a tunnel start has reached
    // the helper, and calling it then would throw.
    std::function<void()> m_helperOnExit;
    // No value stands for a machine on which no physical interface was found.
    std::optional<QString> m_iface;
    bool m_applyThrows = false;
    bool m_stopHelperThrows = false;
    // Extra time that the system proxy write takes. A test raises it to hold a start open at that
    // step and look at, or interfere with, the half-finished state.
    std::chrono::milliseconds m_applyDelay{0};
    // Extra time for both stopping the helper and clearing the proxy, used to make a stop outlast
    // a limit.
    std::chrono::milliseconds m_stopDelay{0};

    // Takes the host by value because the coroutine outlives the call that started it. The short
    // sleep forces a real suspension, so the engine has to cope with answers that arrive from the
    // event loop. "VPS.example.com" finds the entry "vps.example.com".
    QCoro::Task<QStringList> fakeResolve(QString host) {
        co_await QCoro::sleepFor(1ms);
        co_return m_dns.value(host.toLower());
    }
    QCoro::Task<bool> fakeHelper(bool dnsThroughProxy, std::function<void()> onExit, int socksPort,
                                 QStringList bypass) {
        m_calls << QStringLiteral("helper %1 %2 %3")
                       .arg(dnsThroughProxy ? QStringLiteral("tunnel") : QStringLiteral("bypass"))
                       .arg(socksPort)
                       .arg(bypass.join(QLatin1Char(',')));
        m_helperOnExit = onExit;
        co_await QCoro::sleepFor(1ms);
        co_return m_helperAnswer;
    }
    // Throws only after the delay, so the failure comes out of the awaited task and not out of the
    // call itself. The call is in m_calls by then in either case.
    QCoro::Task<> fakeStopHelper() {
        m_calls << QStringLiteral("stopHelper");
        // The added millisecond keeps this a true suspension even when the delay is zero.
        co_await QCoro::sleepFor(m_stopDelay + 1ms);
        if (m_stopHelperThrows)
            throw std::runtime_error("helper would not stop");
    }
    // The log function handed over by the engine is ignored here; the lines the tests see around
    // this step come from the engine.
    QCoro::Task<> fakeApply(QString http, QString socks, EngineLog) {
        m_calls << QStringLiteral("apply %1 %2").arg(http, socks);
        co_await QCoro::sleepFor(m_applyDelay + 1ms);
        if (m_applyThrows)
            throw std::runtime_error("Cannot start gsettings: permission denied");
    }
    QCoro::Task<> fakeClear() {
        m_calls << QStringLiteral("clear");
        co_await QCoro::sleepFor(m_stopDelay + 1ms);
    }
    QCoro::Task<std::optional<QString>> fakeIface() {
        m_calls << QStringLiteral("detectInterface");
        co_await QCoro::sleepFor(1ms);
        co_return m_iface;
    }

    // The lambdas only forward to member coroutines and are not coroutines themselves. Captures of
    // a coroutine lambda live in the lambda object and not in the coroutine frame, so they would
    // be gone if that object were destroyed during a suspension; the by-value parameters of the
    // member coroutines live in the frame.
    VpnEnginePlatform fakePlatform() {
        VpnEnginePlatform p;
        p.pickFreePort = [this](int preferred, const QList<int>& avoid) {
            m_portRequests << preferred;
            m_portsAvoided << avoid;
            // The second argument is the default, so a port without an entry in m_portAnswers is
            // given as asked.
            int given = m_portAnswers.value(preferred, preferred);
            // Honours the list of ports to avoid, as the real picker does. A request for 10809
            // with 10809 and 10810 to be avoided gives 10909, which is where the retry test gets
            // its numbers from.
            while (avoid.contains(given))
                given += 100;
            return given;
        };
        p.resolveIpv4 = [this](QString host) { return fakeResolve(host); };
        p.detectPhysicalInterface = [this] { return fakeIface(); };
        p.startCore = [this](const QString& document) {
            m_calls << QStringLiteral("startCore");
            m_startedDocuments << document;
            // Queued answers are used up first, one per start; after that every start gets
            // m_startAnswer. Two queued texts therefore cover a first try and its retry.
            return m_startAnswers.isEmpty() ? m_startAnswer : m_startAnswers.takeFirst();
        };
        p.stopCore = [this] { m_calls << QStringLiteral("stopCore"); };
        // The return type is spelled out because the engine expects text, and the throw stands for
        // a core whose functions cannot be called.
        p.readTraffic = [this]() -> QString {
            if (m_trafficThrows)
                throw std::runtime_error("not bound");
            return m_traffic;
        };
        p.startTunnelHelper = [this](bool dns, std::function<void()> onExit, int port, QStringList bypass) {
            return fakeHelper(dns, onExit, port, bypass);
        };
        p.tunnelHelperLastError = [this] { return m_helperError; };
        p.stopTunnelHelper = [this] { return fakeStopHelper(); };
        p.applySystemProxy = [this](QString http, QString socks, EngineLog log) {
            return fakeApply(http, socks, log);
        };
        p.clearSystemProxy = [this] { return fakeClear(); };
        // Both times are cut down to keep the tests quick. Pauses in the tests are chosen against
        // the 40 ms interval: 150 ms spans three polls and 250 ms six.
        p.tunnelHelperDelay = 5ms;
        p.trafficInterval = 40ms;
        return p;
    }

    // The engine's report and log callbacks append to this object's lists. Tests that need to
    // replace one platform function build the engine by hand instead.
    std::unique_ptr<VpnEngine> makeEngine() {
        return std::make_unique<VpnEngine>([this](const V2rayStatus& s) { m_reports << s; },
                                           [this](const QString& line) { m_logs << line; }, fakePlatform());
    }

    // The status expected right after a start or a stop: the state alone is set, while the
    // duration and all counters keep their zero defaults.
    static V2rayStatus zero(ConnectionState state) {
        V2rayStatus status;
        status.state = state;
        return status;
    }

    // Picks out the reports that came from the traffic timer. The report that ends a start is also
    // a connected one but has a duration of zero, so the duration tells the two apart.
    QList<V2rayStatus> trafficReports() const {
        QList<V2rayStatus> out;
        for (const auto& r : m_reports) {
            if (r.state == ConnectionState::connected && r.duration.count() > 0)
                out << r;
        }
        return out;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and before each data row. Some tests also call
    // it between two blocks to begin again with fresh records and default answers, so a new member
    // variable has to be reset here or it leaks from one case into the next.
    void init() {
        m_reports.clear();
        m_logs.clear();
        m_calls.clear();
        m_startedDocuments.clear();
        m_startAnswer.clear();
        m_startAnswers.clear();
        m_portsAvoided.clear();
        m_traffic = QStringLiteral("0,0");
        m_trafficThrows = false;
        m_portRequests.clear();
        m_portAnswers.clear();
        m_dns = {{QStringLiteral("vps.example.com"),
                  {QStringLiteral("203.0.113.7"), QStringLiteral("203.0.113.8")}},
                 {QStringLiteral("b.example.com"),
                  {QStringLiteral("203.0.113.8"), QStringLiteral("198.51.100.1")}},
                 {QStringLiteral("203.0.113.9"), {QStringLiteral("203.0.113.9")}}};
        m_helperAnswer = true;
        m_helperError.reset();
        m_helperOnExit = nullptr;
        m_iface = QStringLiteral("eth0");
        m_applyThrows = false;
        m_stopHelperThrows = false;
        m_applyDelay = 0ms;
        m_stopDelay = 0ms;
    }

    // 3723004005 microseconds are 3723 seconds and 4005 microseconds, hence 1:02:03.004005. The
    // hours are not padded, minutes and seconds have two digits, and the fraction has six even
    // when it is zero.
    void statusTextForm() {
        V2rayStatus status{
            std::chrono::microseconds(3723004005LL), ConnectionState::connected, 0, 0, 1234, 56};
        QCOMPARE(status.toString(), QStringLiteral("V2rayStatus(duration: 1:02:03.004005, state: "
                                                   "ConnectionState.connected, download: 0, upload: 0, "
                                                   "totalDownload: 1234, totalUpload: 56)"));
        QCOMPARE(zero(ConnectionState::disconnected).toString(),
                 QStringLiteral("V2rayStatus(duration: 0:00:00.000000, state: ConnectionState.disconnected, "
                                "download: 0, upload: 0, totalDownload: 0, totalUpload: 0)"));
    }

    // Runs against the real probe and real sockets. Listening on port 0 lets the system choose a
    // port, so the test does not depend on a fixed one being unused.
    void realPortProbe() {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        const int taken = holder.serverPort();
        QVERIFY(!isPortFree(taken));
        const int other = pickFreePort(taken);
        QVERIFY(other != taken);
        QVERIFY(isPortFree(other));
        holder.close();
        // Once the listener is closed the same port counts as free again, and the picker then
        // returns the preferred port unchanged.
        QVERIFY(isPortFree(taken));
        QCOMPARE(pickFreePort(taken), taken);
        // Zero and numbers above 65535 are not ports to listen on and count as not free.
        QVERIFY(!isPortFree(0));
        QVERIFY(!isPortFree(70000));
    }

    // The core binds UDP on the SOCKS port too: a port held for UDP only is not free. The ports
    // picked instead are free for both, differ from each other and from what is to be avoided,
    // and lie outside the ephemeral range, where an outgoing connection could take them first.
    void realPortProbeChecksUdpAndKeepsOutOfEphemeralRange() {
        const auto [low, high] = ephemeralPortRange();
        // Both ends belong to the range: the checks below treat low and high themselves as
        // ephemeral.
        QVERIFY(low >= 1 && low <= high && high <= 65535);
        QUdpSocket udpHolder;
        QVERIFY(udpHolder.bind(QHostAddress::LocalHost, 0));
        const int udpTaken = udpHolder.localPort();
        QVERIFY(!isPortFree(udpTaken));
        QVERIFY(pickFreePort(udpTaken) != udpTaken);

        // Two neighbouring ports below the ephemeral range, both held for TCP.
        QTcpServer first, second;
        // Looks for two neighbours that can both be held, moving up by two. If 20001 is in use,
        // the listener on 20000 is closed and 20002 with 20003 is tried next. Without that close
        // the first server would still be listening and its next listen call would fail. The last
        // check ends the search at the ephemeral range.
        int base = 20000;
        while (!(first.listen(QHostAddress::LocalHost, quint16(base)) &&
                 second.listen(QHostAddress::LocalHost, quint16(base + 1)))) {
            first.close();
            base += 2;
            QVERIFY(base < low);
        }
        // Since both the preferred port and its neighbour are held, just adding one to the
        // preferred port is not enough here. The HTTP request names the SOCKS port as one to
        // avoid, because that port is merely chosen so far and still probes as free.
        const int socks = pickFreePort(base);
        const int http = pickFreePort(base + 1, {socks});
        for (int port : {socks, http}) {
            QVERIFY2(port != base && port != base + 1, qPrintable(QString::number(port)));
            QVERIFY2(port < low || port > high, qPrintable(QString::number(port)));
            QVERIFY(isPortFree(port));
        }
        QVERIFY(socks != http);
        QVERIFY(pickFreePort(socks, {socks}) != socks); // avoided even when free
    }

    // When the core still finds a port taken, the start is tried once more on new ports, which
    // avoid the ones that failed; a second failure ends the start.
    void addressInUseRetriedOnceWithNewPorts_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("running");
        const QString inUse = QStringLiteral("listen tcp 127.0.0.1:10809: bind: address already in use");
        QTest::newRow("second start works") << QStringList{inUse, QString()} << true;
        // The third, empty answer would let a third try succeed, so this row ends as not running
        // only if the engine gives up after two.
        QTest::newRow("second start fails too") << QStringList{inUse, inUse, QString()} << false;
    }
    void addressInUseRetriedOnceWithNewPorts() {
        QFETCH(QStringList, answers);
        QFETCH(bool, running);
        m_startAnswers = answers;
        auto engine = makeEngine();
        QCoro::waitFor(engine->startVPN(nodeDocument(), ConnectionType::proxy, std::nullopt, {}));
        QCOMPARE(m_calls.count(QStringLiteral("startCore")), 2);
        // Two tries with two requests each. The first SOCKS request avoids nothing and the HTTP
        // one avoids the SOCKS port just chosen. The retry avoids both failed ports, and its HTTP
        // request also avoids the new 10909.
        QCOMPARE(m_portsAvoided.size(), 4);
        QCOMPARE(m_portsAvoided[0], QList<int>{});
        QCOMPARE(m_portsAvoided[1], QList<int>{10809});
        QCOMPARE(m_portsAvoided[2], (QList<int>{10809, 10810}));
        QCOMPARE(m_portsAvoided[3], (QList<int>{10809, 10810, 10909}));
        // The engine keeps the ports of the last try, even when that try failed as well.
        QCOMPARE(engine->socksPort(), 10909);
        QCOMPARE(engine->httpPort(), 10910);
        const Json retried = decode(m_startedDocuments.value(1));
        QCOMPARE(retried["inbounds"][0]["port"].get<int>(), 10909);
        QCOMPARE(retried["inbounds"][1]["port"].get<int>(), 10910);
        QVERIFY(m_logs.contains(QStringLiteral("Starting xray-core on port 10909...")));
        QCOMPARE(engine->running(), running);
        // Each failed try is logged, so the same text appears once when the retry works and twice
        // when it does not. However many tries there were, the whole start gives a single report.
        QCOMPARE(m_logs.count(QStringLiteral("StartCore failed: ") + answers[0]), running ? 1 : 2);
        if (running)
            QCOMPARE(m_reports.value(0).state, ConnectionState::connected);
        else
            QCOMPARE(m_reports, QList<V2rayStatus>{zero(ConnectionState::disconnected)});
        if (running)
            QCoro::waitFor(engine->stopVpn());
    }

    // Each row gives the probe's deviations, the two ports that result and the preferred ports the
    // engine must ask for. An empty list means that each port is given as asked.
    void portChoice_data() {
        QTest::addColumn<QList<int>>("taken"); // preferred -> what the probe gives instead, in pairs
        QTest::addColumn<int>("socks");
        QTest::addColumn<int>("http");
        QTest::addColumn<QList<int>>("asked");
        QTest::newRow("both free") << QList<int>{} << 10809 << 10810 << QList<int>{10809, 10810};
        QTest::newRow("10809 taken") << QList<int>{10809, 41234} << 41234 << 10810
                                     << QList<int>{10809, 10810};
        QTest::newRow("10810 taken") << QList<int>{10810, 41235} << 10809 << 41235
                                     << QList<int>{10809, 10810};
        // SOCKS asks for 10809 and is given 10810, which is the usual preference for HTTP. The
        // engine must then ask for 10811 instead, or both inbounds would want the same port.
        QTest::newRow("socks lands on 10810")
            << QList<int>{10809, 10810} << 10810 << 10811 << QList<int>{10809, 10811};
    }
    void portChoice() {
        QFETCH(QList<int>, taken);
        QFETCH(int, socks);
        QFETCH(int, http);
        QFETCH(QList<int>, asked);
        // Reads the list two at a time; an empty list skips the loop and leaves the probe without
        // deviations.
        for (qsizetype i = 0; i + 1 < taken.size(); i += 2)
            m_portAnswers.insert(taken[i], taken[i + 1]);
        auto engine = makeEngine();
        QCoro::waitFor(engine->startVPN(nodeDocument(QStringLiteral("vps.example.com")),
                                        ConnectionType::proxy, QStringLiteral("vps.example.com"),
                                        {QStringLiteral("vps.example.com")}));
        QCOMPARE(m_portRequests, asked);
        QCOMPARE(engine->socksPort(), socks);
        QCOMPARE(engine->httpPort(), http);
        const Json doc = decode(m_startedDocuments.value(0));
        // The ports must reach the document too: what the engine reports and what the core listens
        // on have to agree, or clients would be sent to a port nobody serves.
        QCOMPARE(doc["inbounds"][0]["port"].get<int>(), socks);
        QCOMPARE(doc["inbounds"][1]["port"].get<int>(), http);
        QVERIFY(m_logs.contains(QStringLiteral("Starting xray-core on port %1...").arg(socks)));
    }

    void proxyModeStartsAndStops() {
        auto engine = makeEngine();
        QCoro::waitFor(
            engine->startVPN(nodeDocument(QStringLiteral("VPS.example.com")), ConnectionType::proxy,
                             QStringLiteral("VPS.example.com"),
                             {QStringLiteral("VPS.example.com"), QStringLiteral("b.example.com")}));
        QCOMPARE(m_logs, (QStringList{QStringLiteral("Bypass IPs: 203.0.113.7, 203.0.113.8, 198.51.100.1"),
                                      QStringLiteral("Starting xray-core on port 10809..."),
                                      QStringLiteral("xray-core started"),
                                      QStringLiteral("Pure proxy mode — no system changes")}));
        QCOMPARE(m_reports, QList<V2rayStatus>{zero(ConnectionState::connected)});
        QVERIFY(engine->running());
        // The mixed-case host is patched with its first address.
        const Json doc = decode(m_startedDocuments.value(0));
        QCOMPARE(doc["outbounds"][0]["settings"]["vnext"][0]["address"].get<std::string>(), "203.0.113.7");

        m_logs.clear();
        m_reports.clear();
        QCoro::waitFor(engine->stopVpn());
        // A stop in this mode touches neither the system proxy nor the helper, because the start
        // set up neither.
        QCOMPARE(m_calls, (QStringList{QStringLiteral("startCore"), QStringLiteral("stopCore")}));
        QCOMPARE(m_reports, QList<V2rayStatus>{zero(ConnectionState::disconnected)});
        QCOMPARE(m_logs, QStringList{QStringLiteral("VPN stopped")});
        QVERIFY(!engine->running());
        QVERIFY(!engine->trafficTimerActive());
    }

    // The refused start asks for another mode on purpose, so that a mode overwritten before the
    // check would be noticed. It sends no report either: a disconnected one would be untrue for
    // the connection that goes on running.
    void secondStartWhileRunningChangesNothing() {
        auto engine = makeEngine();
        QCoro::waitFor(engine->startVPN(nodeDocument(), ConnectionType::proxy, std::nullopt, {}));
        m_logs.clear();
        m_reports.clear();
        QCoro::waitFor(engine->startVPN(nodeDocument(), ConnectionType::vpn, std::nullopt, {}));
        QCOMPARE(m_logs, QStringList{QStringLiteral("Already running, stop first")});
        QVERIFY(m_reports.isEmpty());
        QCOMPARE(engine->mode(), ConnectionType::proxy);
        QCOMPARE(m_calls.count(QStringLiteral("startCore")), 1);
    }

    // QCoro tasks begin to run when called, so the first start is already suspended partway when
    // the second one comes. The engine has to refuse on account of a start in progress and not
    // only of a finished one. Keeping the first task in a variable lets the test await its end
    // afterwards.
    void overlappingStartIsRefused() {
        m_applyDelay = 100ms;
        auto engine = makeEngine();
        auto first = engine->startVPN(nodeDocument(), ConnectionType::systemProxy, std::nullopt, {});
        QCoro::waitFor(engine->startVPN(nodeDocument(), ConnectionType::proxy, std::nullopt, {}));
        QVERIFY(m_logs.contains(QStringLiteral("Already running, stop first")));
        QCoro::waitFor(first);
        QCOMPARE(m_calls.count(QStringLiteral("startCore")), 1);
        QCOMPARE(m_reports, QList<V2rayStatus>{zero(ConnectionState::connected)});
    }

    void unresolvedHostByMode() {
        const QString host = QStringLiteral("nowhere.example.invalid");
        // proxy: starts, the name stays in the document.
        {
            auto engine = makeEngine();
            QCoro::waitFor(engine->startVPN(nodeDocument(host), ConnectionType::proxy, host, {host}));
            QCOMPARE(m_reports, QList<V2rayStatus>{zero(ConnectionState::connected)});
            const Json doc = decode(m_startedDocuments.value(0));
            QCOMPARE(doc["outbounds"][0]["settings"]["vnext"][0]["address"].get<std::string>(),
                     host.toStdString());
            QVERIFY(!m_logs.join(QLatin1Char('\n')).contains(QLatin1String("Bypass IPs")));
        }
        // Clears what the first engine left behind and puts the default answers back, so the
        // comparisons below see the second engine alone.
        init();
        // Tunnel: refused before the core runs.
        {
            auto engine = makeEngine();
            QCoro::waitFor(engine->startVPN(nodeDocument(host), ConnectionType::vpn, host, {host}));
            // In tunnel mode the server's own address has to bypass the tunnel, and without an
            // address there is no bypass to set. The whole list is compared, so not even the line
            // about starting the core may appear.
            QCOMPARE(m_logs,
                     QStringList{QStringLiteral("startVPN error: Cannot resolve VPS endpoints: ") + host});
            QCOMPARE(m_reports, QList<V2rayStatus>{zero(ConnectionState::disconnected)});
            QVERIFY(m_calls.isEmpty());
            QVERIFY(!engine->running());
        }
    }

    // A document nested deeper than the engine reads could not be moved onto loopback
    // and the app's ports, while the core would run it as it stands: it is refused
    // with its reason before the core starts, in every mode.
    void tooDeepDocumentIsRefusedBeforeTheCore_data() {
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("lists");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("refused");
        // The limit is inclusive: a document with exactly 256 levels is still read and patched,
        // and one more level is refused. The rows with 100,000 levels go far past it in both kinds
        // of nesting, so the depth check itself must cope with such input.
        QTest::newRow("256 levels: patched and started")
            << 256 << false << int(ConnectionType::proxy) << false;
        QTest::newRow("257 levels") << 257 << false << int(ConnectionType::proxy) << true;
        QTest::newRow("100,000 levels of objects, system proxy")
            << 100000 << false << int(ConnectionType::systemProxy) << true;
        QTest::newRow("100,000 levels of lists, tunnel")
            << 100000 << true << int(ConnectionType::vpn) << true;
    }
    void tooDeepDocumentIsRefusedBeforeTheCore() {
        QFETCH(int, levels);
        QFETCH(bool, lists);
        QFETCH(int, mode);
        QFETCH(bool, refused);
        // An inbound open to the network, and a member nested until the document is `levels` deep.
        std::string nested;
        // The outermost object is the first level, so the loop adds one fewer than asked for: 255
        // inner levels make 256. The innermost 1 is a plain value and adds none.
        for (int i = 1; i < levels; ++i)
            nested += lists ? "[" : "{\"a\":";
        nested += "1";
        for (int i = 1; i < levels; ++i)
            nested += lists ? "]" : "}";
        // The inbound listens on all addresses, so the row that does start can prove that the
        // patch was applied.
        const QString document = QString::fromStdString(
            R"({"inbounds":[{"protocol":"socks","listen":"0.0.0.0","port":1080}],"deep":)" + nested + "}");

        auto engine = makeEngine();
        QCoro::waitFor(engine->startVPN(document, ConnectionType(mode), std::nullopt, {}));
        if (!refused) {
            // The accepted document must arrive at the core with its inbound moved to loopback.
            // The early return skips the checks for a refusal.
            QCOMPARE(m_calls.value(0), QStringLiteral("startCore"));
            QCOMPARE(decode(m_startedDocuments.value(0))["inbounds"][0]["listen"].get<std::string>(),
                     "127.0.0.1");
            return;
        }
        QCOMPARE(m_logs, QStringList{QStringLiteral(
                             "startVPN error: the configuration nests deeper than 256 levels")});
        QVERIFY(m_calls.isEmpty());
        QCOMPARE(m_reports, QList<V2rayStatus>{zero(ConnectionState::disconnected)});
        QVERIFY(!engine->running());
    }

    void tunnelModeResolvesTheDocumentsServersToo() {
        // The list names nothing; the document's own outbound names the server.
        auto engine = makeEngine();
        // Neither a server host nor a list of hosts is passed, so the addresses can only come from
        // the vnext entry of the document.
        QCoro::waitFor(engine->startVPN(nodeDocument(QStringLiteral("vps.example.com")), ConnectionType::vpn,
                                        std::nullopt, {}));
        QCOMPARE(m_logs.value(0), QStringLiteral("Bypass IPs: 203.0.113.7, 203.0.113.8"));
        // The helper starts after the core and gets the SOCKS port the core was given. It is told
        // "bypass" for DNS because no rule here sends a public DNS address through the proxy.
        QCOMPARE(m_calls, (QStringList{QStringLiteral("startCore"),
                                       QStringLiteral("helper bypass 10809 203.0.113.7,203.0.113.8")}));
        QCOMPARE(m_logs.mid(1),
                 (QStringList{QStringLiteral("Starting xray-core on port 10809..."),
                              QStringLiteral("xray-core started"), QStringLiteral("Starting RoruZed..."),
                              QStringLiteral("RoruZed started")}));
        QCOMPARE(m_reports, QList<V2rayStatus>{zero(ConnectionState::connected)});
    }

    void tunnelModeDocumentErrorsOnlyLog() {
        // A document whose servers list holds a non-object: logged, and with no
        // address found at all the start fails.
        Json doc = decode(nodeDocument());
        // Replaces the whole settings object, so the vnext entry that named a server is gone and
        // the malformed list is all that is left to read.
        doc["outbounds"][0]["settings"] = {{"servers", Json::array({1})}};
        auto engine = makeEngine();
        QCoro::waitFor(
            engine->startVPN(QString::fromStdString(doc.dump()), ConnectionType::vpn, std::nullopt, {}));
        // The malformed entry is logged on its own and does not end the start; the missing
        // addresses do. That is why there are two lines with different beginnings.
        QCOMPARE(m_logs,
                 (QStringList{
                     QStringLiteral("Failed to resolve VPS IPs: an entry of servers is not an object"),
                     QStringLiteral("startVPN error: DNS resolution failed for VPS. Cannot setup VPN routes "
                                    "safely.")}));
        QCOMPARE(m_reports, QList<V2rayStatus>{zero(ConnectionState::disconnected)});
        QVERIFY(m_calls.isEmpty());
    }

    // An empty lastError leaves m_helperError without a value, which is how a cancelled start
    // differs from a failed one with a reason.
    void tunnelModeHelperOutcomes_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("lastError");
        QTest::addColumn<QString>("line");
        QTest::newRow("cancelled") << false << QString() << "startVPN error: RoruZed cancelled";
        QTest::newRow("failed") << false << "no TUN device"
                                << "startVPN error: RoruZed failed: no TUN device";
    }
    void tunnelModeHelperOutcomes() {
        QFETCH(bool, answer);
        QFETCH(QString, lastError);
        QFETCH(QString, line);
        m_helperAnswer = answer;
        if (!lastError.isEmpty())
            m_helperError = lastError;
        auto engine = makeEngine();
        // Three sources of hosts at once: the document, a literal address as the third argument,
        // and the list.
        QCoro::waitFor(engine->startVPN(nodeDocument(QStringLiteral("vps.example.com")), ConnectionType::vpn,
                                        QStringLiteral("203.0.113.9"), {QStringLiteral("vps.example.com")}));
        QCOMPARE(m_logs.last(), line);
        QCOMPARE(m_calls.first(), QStringLiteral("startCore"));
        // The core is already running when the helper gives up, so the failed start has to stop it
        // again.
        QCOMPARE(m_calls.last(), QStringLiteral("stopCore"));
        // The list and the document name the same host, whose two addresses are passed once,
        // followed by the literal address.
        QVERIFY(m_calls.at(1).endsWith(QLatin1String("203.0.113.7,203.0.113.8,203.0.113.9")));
        QCOMPARE(m_reports, QList<V2rayStatus>{zero(ConnectionState::disconnected)});
        QVERIFY(!engine->running());
        QVERIFY(!engine->trafficTimerActive());
    }

    void tunnelModeDirectRuleNeedsThePhysicalInterface() {
        // Two rules with separate effects: the first sends a public DNS address through the proxy,
        // which decides how the helper treats DNS, and the second uses the direct outbound, which
        // makes the engine look for the physical interface.
        const QString doc = withRules(
            nodeDocument(QStringLiteral("vps.example.com")),
            Json::array({{{"type", "field"}, {"ip", Json::array({"1.1.1.1"})}, {"outboundTag", "proxy"}},
                         {{"type", "field"},
                          {"domain", Json::array({"domain:example.ru"})},
                          {"outboundTag", "direct"}}}));
        {
            auto engine = makeEngine();
            QCoro::waitFor(engine->startVPN(doc, ConnectionType::vpn, std::nullopt,
                                            {QStringLiteral("vps.example.com")}));
            QVERIFY(m_logs.contains(QStringLiteral("Direct outbound interface: eth0")));
            const Json started = decode(m_startedDocuments.value(0));
            // Index 1 is the direct outbound. Binding it to the physical interface keeps its
            // traffic from being routed back into the tunnel.
            QCOMPARE(started["outbounds"][1]["streamSettings"]["sockopt"]["interface"].get<std::string>(),
                     "eth0");
            // The public DNS rule goes through the proxy: the helper tunnels DNS.
            QVERIFY(m_calls.contains(QStringLiteral("helper tunnel 10809 203.0.113.7,203.0.113.8")));
        }
        init();
        m_iface.reset();
        {
            auto engine = makeEngine();
            QCoro::waitFor(engine->startVPN(doc, ConnectionType::vpn, std::nullopt,
                                            {QStringLiteral("vps.example.com")}));
            QCOMPARE(m_logs.last(),
                     QStringLiteral("startVPN error: Cannot resolve the physical network interface for "
                                    "optimized routing."));
            // The lookup of the interface comes before the core's start, so a failure there leaves
            // nothing to undo.
            QCOMPARE(m_calls, QStringList{QStringLiteral("detectInterface")});
            QCOMPARE(m_reports, QList<V2rayStatus>{zero(ConnectionState::disconnected)});
        }
        init();
        {
            // Other modes never look at the routing table.
            auto engine = makeEngine();
            QCoro::waitFor(engine->startVPN(doc, ConnectionType::proxy, std::nullopt,
                                            {QStringLiteral("vps.example.com")}));
            QVERIFY(!m_calls.contains(QStringLiteral("detectInterface")));
            QVERIFY(!decode(m_startedDocuments.value(0))["outbounds"][1].contains("streamSettings"));
        }
    }

    void tunnelModeUsesTheAppsTunnelHelper() {
        // The real surroundings but for the core and the resolver: the launcher is
        // the shared one, and its reason reaches the log.
        TunnelHelper::Seams seams;
        // A path that does not exist makes the launcher fail by itself, before any real tunnel
        // could be set up.
        seams.scriptPath = QStringLiteral("/nonexistent/lib/Hollrig/quolva-tun.sh");
        // The launcher is shared by the whole process, so this setting would stay in force for
        // later tests; the last line of the test puts the defaults back.
        sharedTunnelHelper()->setSeams(seams);
        VpnEnginePlatform platform = defaultVpnEnginePlatform();
        // Taken as a donor of single functions. The helper functions of the default platform stay
        // as they are, which is why m_calls holds just the core's start and stop.
        const VpnEnginePlatform fakes = fakePlatform();
        platform.pickFreePort = fakes.pickFreePort;
        platform.resolveIpv4 = fakes.resolveIpv4;
        platform.startCore = fakes.startCore;
        platform.stopCore = fakes.stopCore;
        platform.tunnelHelperDelay = 5ms;
        VpnEngine engine([this](const V2rayStatus& s) { m_reports << s; },
                         [this](const QString& line) { m_logs << line; }, platform);
        QCoro::waitFor(engine.startVPN(nodeDocument(QStringLiteral("vps.example.com")), ConnectionType::vpn,
                                       std::nullopt, {QStringLiteral("vps.example.com")}));
        QCOMPARE(m_logs.last(), QStringLiteral("startVPN error: RoruZed failed: RoruZed helper not found: "
                                               "/nonexistent/lib/Hollrig/quolva-tun.sh"));
        QCOMPARE(m_calls, (QStringList{QStringLiteral("startCore"), QStringLiteral("stopCore")}));
        QCOMPARE(m_reports, QList<V2rayStatus>{zero(ConnectionState::disconnected)});
        sharedTunnelHelper()->setSeams({});
    }

    // This text does not say that an address is in use, so there is no second try: startCore is
    // called once. The mode is system proxy to show that the proxy is left alone when the core
    // does not start.
    void startCoreErrorGivesOneDisconnectedReport() {
        m_startAnswer = QStringLiteral("failed to listen on 127.0.0.1:10809");
        auto engine = makeEngine();
        QCoro::waitFor(engine->startVPN(nodeDocument(), ConnectionType::systemProxy, std::nullopt, {}));
        QCOMPARE(m_logs.last(), QStringLiteral("StartCore failed: failed to listen on 127.0.0.1:10809"));
        // A core that answers with an error is logged as "StartCore failed", while the "startVPN
        // error" form belongs to failures that end the start with an exception. One failure must
        // not give both lines.
        QVERIFY(!m_logs.join(QLatin1Char('\n')).contains(QLatin1String("startVPN error")));
        QCoro::waitFor(pause(250ms)); // several traffic intervals
        // A traffic timer left running would have added reports during the pause.
        QCOMPARE(m_reports, QList<V2rayStatus>{zero(ConnectionState::disconnected)});
        QCOMPARE(m_calls, QStringList{QStringLiteral("startCore")});
        QVERIFY(!engine->running());
        QVERIFY(!engine->trafficTimerActive());
    }

    // Here the call itself fails instead of returning a reason, as when the library cannot be
    // reached. The exception has to end as a log line and a report and must not escape from
    // startVPN.
    void coreCallThatThrowsIsAStartError() {
        auto platform = fakePlatform();
        platform.startCore = [](const QString&) -> QString {
            throw std::runtime_error("the core library is not bound");
        };
        VpnEngine engine([this](const V2rayStatus& s) { m_reports << s; },
                         [this](const QString& l) { m_logs << l; }, platform);
        QCoro::waitFor(engine.startVPN(nodeDocument(), ConnectionType::proxy, std::nullopt, {}));
        QCOMPARE(m_logs.last(), QStringLiteral("startVPN error: the core library is not bound"));
        QCOMPARE(m_reports, QList<V2rayStatus>{zero(ConnectionState::disconnected)});
        QVERIFY(!m_calls.contains(QStringLiteral("stopCore"))); // it never ran
    }

    void systemProxyIsSetBeforeConnectedIsReported() {
        // Holds the start inside the proxy write long enough for the checks below to look at the
        // state in between.
        m_applyDelay = 100ms;
        auto engine = makeEngine();
        auto start = engine->startVPN(nodeDocument(), ConnectionType::systemProxy, std::nullopt, {});
        // Turns the event loop until the engine has reached the proxy step. The write is then
        // still pending, so neither a report nor the traffic timer may exist yet.
        QTRY_VERIFY(m_logs.contains(QStringLiteral("Setting system proxy...")));
        QVERIFY(m_reports.isEmpty());
        QVERIFY(!engine->trafficTimerActive());
        QCoro::waitFor(start);
        // The HTTP address carries the port of the HTTP inbound and the SOCKS address that of the
        // SOCKS inbound; swapped ports would fail here.
        QCOMPARE(m_calls,
                 (QStringList{QStringLiteral("startCore"),
                              QStringLiteral("apply http://127.0.0.1:10810 socks5://127.0.0.1:10809")}));
        QCOMPARE(m_logs.last(), QStringLiteral("System proxy set"));
        QCOMPARE(m_reports, QList<V2rayStatus>{zero(ConnectionState::connected)});
        QVERIFY(engine->trafficTimerActive());

        m_calls.clear();
        QCoro::waitFor(engine->stopVpn());
        // The proxy setting goes first and the core second. The other way round, programs would
        // for a while be sent to a port on which nothing listens.
        QCOMPARE(m_calls, (QStringList{QStringLiteral("clear"), QStringLiteral("stopCore")}));
    }

    void failedSystemProxyIsUndone() {
        m_applyThrows = true;
        auto engine = makeEngine();
        QCoro::waitFor(engine->startVPN(nodeDocument(), ConnectionType::systemProxy, std::nullopt, {}));
        QCOMPARE(m_logs.last(), QStringLiteral("startVPN error: Cannot start gsettings: permission denied"));
        // A write that fails may already have changed some settings, so the failed start clears
        // the proxy although the apply did not succeed. In this path the core is stopped before
        // the clear, the reverse of a normal stop.
        QCOMPARE(m_calls,
                 (QStringList{QStringLiteral("startCore"),
                              QStringLiteral("apply http://127.0.0.1:10810 socks5://127.0.0.1:10809"),
                              QStringLiteral("stopCore"), QStringLiteral("clear")}));
        QCOMPARE(m_reports, QList<V2rayStatus>{zero(ConnectionState::disconnected)});
        QVERIFY(!engine->running());
    }

    // The first number is the download total and the second the upload total. Each part is read by
    // itself, with blanks around it allowed: "5,x" keeps the 5 and counts the unreadable part as
    // 0, and a missing second number is 0 as well.
    void trafficReportsEverySecond_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("down");
        QTest::addColumn<qint64>("up");
        QTest::newRow("two numbers") << "1048576,2048" << qint64(1048576) << qint64(2048);
        QTest::newRow("one number") << "777" << qint64(777) << qint64(0);
        QTest::newRow("not numbers") << "abc,def" << qint64(0) << qint64(0);
        QTest::newRow("blanks") << " 12 , 34 " << qint64(12) << qint64(34);
        QTest::newRow("empty") << "" << qint64(0) << qint64(0);
        QTest::newRow("one bad part") << "5,x" << qint64(5) << qint64(0);
    }
    void trafficReportsEverySecond() {
        QFETCH(QString, text);
        QFETCH(qint64, down);
        QFETCH(qint64, up);
        m_traffic = text;
        auto engine = makeEngine();
        QCoro::waitFor(engine->startVPN(nodeDocument(), ConnectionType::proxy, std::nullopt, {}));
        // Two reports are awaited so that the growth of the duration can be checked.
        QTRY_VERIFY(trafficReports().size() >= 2);
        const auto reports = trafficReports();
        QCOMPARE(reports.first().totalDownload, down);
        QCOMPARE(reports.first().totalUpload, up);
        // The text holds totals, and they go into the total fields; the other two fields stay 0 in
        // these reports.
        QCOMPARE(reports.first().download, 0);
        QCOMPARE(reports.first().upload, 0);
        QVERIFY(reports.at(1).duration > reports.at(0).duration);
        QCoro::waitFor(engine->stopVpn());
        // Counted after the stop has ended. The 150 ms pause spans three intervals, so a timer
        // that survived the stop would raise the number.
        const auto count = trafficReports().size();
        QCoro::waitFor(pause(150ms));
        QCOMPARE(trafficReports().size(), count);
        QCOMPARE(m_reports.last(), zero(ConnectionState::disconnected));
    }

    void trafficPollError() {
        auto engine = makeEngine();
        QCoro::waitFor(engine->startVPN(nodeDocument(), ConnectionType::proxy, std::nullopt, {}));
        m_trafficThrows = true;
        // Called directly instead of waiting for the timer, so the error line is certain to be the
        // last one when it is compared. The exception must not leave pollTraffic, since in normal
        // use a timer calls it.
        engine->pollTraffic();
        QCOMPARE(m_logs.last(), QStringLiteral("Traffic poll error: not bound"));
        QCoro::waitFor(engine->stopVpn());
        m_logs.clear();
        engine->pollTraffic(); // not running: nothing at all
        QVERIFY(m_logs.isEmpty());
    }

    void stopRunsEveryStepWhenOneFails() {
        auto engine = makeEngine();
        QCoro::waitFor(engine->startVPN(nodeDocument(QStringLiteral("vps.example.com")), ConnectionType::vpn,
                                        std::nullopt, {QStringLiteral("vps.example.com")}));
        QVERIFY(engine->running());
        m_stopHelperThrows = true;
        m_calls.clear();
        m_logs.clear();
        m_reports.clear();
        QCoro::waitFor(engine->stopVpn());
        // The core is stopped although the step before it threw. Ending at the first error would
        // leave the core running while the engine counts as stopped.
        QCOMPARE(m_calls, (QStringList{QStringLiteral("stopHelper"), QStringLiteral("stopCore")}));
        // The failure is logged, but the stop still ends with its usual line and a disconnected
        // report.
        QCOMPARE(m_logs, (QStringList{QStringLiteral("stopVpn error: helper would not stop"),
                                      QStringLiteral("VPN stopped")}));
        QCOMPARE(m_reports, QList<V2rayStatus>{zero(ConnectionState::disconnected)});
        QVERIFY(!engine->running());
        QVERIFY(!engine->trafficTimerActive());
    }

    void helperExitStopsTheConnection() {
        auto engine = makeEngine();
        QCoro::waitFor(engine->startVPN(nodeDocument(QStringLiteral("vps.example.com")), ConnectionType::vpn,
                                        std::nullopt, {QStringLiteral("vps.example.com")}));
        QVERIFY(m_helperOnExit);
        m_logs.clear();
        m_calls.clear();
        // The callback returns before the stop has ended. Its log line is there at once, whereas
        // the steps of the stop need the event loop, hence the waiting check for running().
        m_helperOnExit();
        QCOMPARE(m_logs.value(0), QStringLiteral("RoruZed failed: helper exited unexpectedly"));
        QTRY_VERIFY(!engine->running());
        // The helper is stopped as well, although it has already reported its own exit.
        QCOMPARE(m_calls, (QStringList{QStringLiteral("stopHelper"), QStringLiteral("stopCore")}));
        QCOMPARE(m_reports.last(), zero(ConnectionState::disconnected));
        // Once stopped, a late exit notice does nothing.
        m_logs.clear();
        m_helperOnExit();
        QVERIFY(m_logs.isEmpty());
        // Nor does it in another mode.
        QCoro::waitFor(engine->startVPN(nodeDocument(), ConnectionType::proxy, std::nullopt, {}));
        // The handler is called directly while a proxy connection is running. It has to look at
        // the mode, as being connected alone would make it tear down a connection that does not
        // use the helper.
        engine->onTunnelHelperExit();
        QVERIFY(engine->running());
    }

    void stopDuringAStartTakesBackWhatTheStartSets() {
        m_applyDelay = 150ms;
        auto engine = makeEngine();
        auto start = engine->startVPN(nodeDocument(), ConnectionType::systemProxy, std::nullopt, {});
        QTRY_VERIFY(m_logs.contains(QStringLiteral("Setting system proxy...")));
        // The proxy write is still pending here. The stop runs to its end first, and only then
        // does the suspended start resume; it must notice that it was stopped instead of reporting
        // a connection.
        QCoro::waitFor(engine->stopVpn());
        QCoro::waitFor(start);
        QVERIFY(!engine->running());
        QVERIFY(!engine->trafficTimerActive());
        // One report for both calls: the start adds neither a connected one nor a second
        // disconnected one.
        QCOMPARE(m_reports, QList<V2rayStatus>{zero(ConnectionState::disconnected)});
        // The stop cleared the proxy, and the start cleared it again after its write ended.
        QCOMPARE(m_calls.count(QStringLiteral("clear")), 2);
        // The order matters more than the count. A clear that came before the end of the write
        // could be undone by it, and the desktop would keep pointing to a stopped core.
        QCOMPARE(m_calls.last(), QStringLiteral("clear"));
        QVERIFY(!m_logs.contains(QStringLiteral("System proxy set")));
    }

    void exitStopsWithinTheLimit() {
        // Idle: at once, nothing stopped.
        auto engine = makeEngine();
        QElapsedTimer clock;
        clock.start();
        // An idle engine and a null pointer both return without using up the limit: the bound of
        // 500 ms for the two calls is well below the 2 s allowed for each.
        QCoro::waitFor(stopVpnForExit(engine.get(), 2s));
        QCoro::waitFor(stopVpnForExit(nullptr, 2s));
        QVERIFY(clock.elapsed() < 500);
        QVERIFY(m_calls.isEmpty());

        // Running: the stop is awaited.
        QCoro::waitFor(engine->startVPN(nodeDocument(), ConnectionType::systemProxy, std::nullopt, {}));
        m_calls.clear();
        QCoro::waitFor(stopVpnForExit(engine.get(), 2s));
        QCOMPARE(m_calls, (QStringList{QStringLiteral("clear"), QStringLiteral("stopCore")}));
        QVERIFY(!engine->running());

        // A stop that hangs is given up after the limit.
        QCoro::waitFor(engine->startVPN(nodeDocument(), ConnectionType::systemProxy, std::nullopt, {}));
        // The stop now takes at least a second against a limit of 300 ms.
        m_stopDelay = 1s;
        clock.restart();
        QCoro::waitFor(stopVpnForExit(engine.get(), 300ms));
        // The lower bound shows that the limit was waited for, with some room for a timer that
        // fires slightly early. The upper one is generous to allow for a slow machine.
        QVERIFY2(clock.elapsed() >= 280 && clock.elapsed() < 2000,
                 qPrintable(QString::number(clock.elapsed())));
        QCoro::waitFor(pause(1100ms)); // let the hung stop end before the fakes go away
        // Giving up ends only the waiting: the stop itself goes on in the background and still
        // brings the engine to its stopped state.
        QVERIFY(!engine->running());
    }

    void ruleTests_data() {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<bool>("dnsThroughProxy");
        // The text "null" is a marker for the test below, which then uses the document without any
        // rules member.
        QTest::newRow("no routing rules") << "null" << false << false;
        QTest::newRow("direct domain rule")
            << R"([{"domain":["domain:ru"],"outboundTag":"direct"}])" << true << false;
        QTest::newRow("dns to proxy") << R"([{"ip":["8.8.8.8"],"outboundTag":"proxy"}])" << false << true;
        // One public DNS address among several is enough, and a balancer counts as going through
        // the proxy just as the proxy outbound does.
        QTest::newRow("dns to balancer")
            << R"([{"ip":["10.0.0.0/8","1.1.1.1"],"balancerTag":"quolva-load-balanced"}])" << false << true;
        // The same address sent to the direct outbound sets the other flag only, so the target of
        // the rule matters as well as its address.
        QTest::newRow("dns direct") << R"([{"ip":["1.1.1.1"],"outboundTag":"direct"}])" << true << false;
        QTest::newRow("other ip to proxy")
            << R"([{"ip":["9.9.9.9"],"outboundTag":"proxy"}])" << false << false;
        // An ip member that is plain text instead of a list is not read, and neither are rules
        // that are not a list. Both give false without an error.
        QTest::newRow("ip as text") << R"([{"ip":"8.8.8.8","outboundTag":"proxy"}])" << false << false;
        QTest::newRow("rules not a list") << R"({"outboundTag":"direct"})" << false << false;
    }
    void ruleTests() {
        QFETCH(QString, rules);
        QFETCH(bool, direct);
        QFETCH(bool, dnsThroughProxy);
        const QString doc = rules == QLatin1String("null")
                                ? nodeDocument()
                                : withRules(nodeDocument(), Json::parse(rules.toStdString()));
        QCOMPARE(hasDirectRule(doc), direct);
        QCOMPARE(routesPublicDnsThroughProxy(doc), dnsThroughProxy);
        // Broken JSON and a top level that is not an object also answer false and do not throw.
        QVERIFY(!hasDirectRule(QStringLiteral("{not json")));
        QVERIFY(!routesPublicDnsThroughProxy(QStringLiteral("[1,2]")));
    }

    void patchOfTheNodeDocument() {
        // The keys are in lower case while the document spells the hosts in mixed case, so the
        // patch has to compare names without regard to case.
        QHash<QString, QString> hostMap{{QStringLiteral("vps.example.com"), QStringLiteral("203.0.113.7")},
                                        {QStringLiteral("wg.example.com"), QStringLiteral("198.51.100.4")}};
        Json doc = decode(nodeDocument(QStringLiteral("VPS.Example.com")));
        // A wireguard outbound keeps hosts in two places: the address in settings and the endpoint
        // of each peer. The peers cover a mapped host with a port, an unmapped one, and a mapped
        // one without a port.
        doc["outbounds"].push_back({{"tag", "wg"},
                                    {"protocol", "wireguard"},
                                    {"settings",
                                     {{"address", "wg.example.com"},
                                      {"peers", Json::array({{{"endpoint", "WG.example.com:51820"}},
                                                             {{"endpoint", "other.example.com:1"}},
                                                             {{"endpoint", "wg.example.com"}}})}}}});
        const QString patched = patchCoreConfig(QString::fromStdString(doc.dump()), 20001, 20002, hostMap,
                                                QStringLiteral("enp3s0"));
        const Json out = decode(patched);
        // Parsing the result and writing it again with the same indentation must give identical
        // text, which pins the exact format and not just the content.
        QCOMPARE(patched, QString::fromStdString(out.dump(1))); // one-space indentation
        QVERIFY(patched.startsWith(QLatin1String("{\n \"stats\": {},\n \"log\": {\n  \"loglevel\"")));

        const Json& socks = out["inbounds"][0];
        // Only the port differs from the input. Comparing the text also shows that the members
        // kept their places.
        QCOMPARE(socks.dump(),
                 std::string(R"({"tag":"in_proxy","port":20001,"protocol":"socks","listen":"127.0.0.1",)"
                             R"("settings":{"auth":"noauth","udp":true,"userLevel":8}})"));
        QCOMPARE(out["inbounds"][1].dump(),
                 std::string(R"({"tag":"in_http","port":20002,"protocol":"http",)"
                             R"("listen":"127.0.0.1","settings":{"timeout":360}})"));
        QCOMPARE(out["inbounds"].size(), std::size_t(2));
        QCOMPARE(out["outbounds"][0]["settings"]["vnext"][0]["address"].get<std::string>(), "203.0.113.7");
        // The outbound had no streamSettings, so the whole chain down to the interface is created
        // and added at the end.
        QCOMPARE(out["outbounds"][1].dump(),
                 std::string(R"({"tag":"direct","protocol":"freedom","settings":{"domainStrategy":"UseIp"},)"
                             R"("streamSettings":{"sockopt":{"interface":"enp3s0"}}})"));
        QVERIFY(!out["outbounds"][2].contains("streamSettings")); // blackhole untouched
        const Json& wg = out["outbounds"][3]["settings"];
        QCOMPARE(wg["address"].get<std::string>(), "198.51.100.4");
        // The host is replaced and the port after the colon kept. A host that is not in the map
        // stays as it is.
        QCOMPARE(wg["peers"][0]["endpoint"].get<std::string>(), "198.51.100.4:51820");
        QCOMPARE(wg["peers"][1]["endpoint"].get<std::string>(), "other.example.com:1");
        QCOMPARE(wg["peers"][2]["endpoint"].get<std::string>(), "198.51.100.4");
        // Member order of every object is kept.
        QStringList topLevel;
        for (auto it = out.begin(); it != out.end(); ++it)
            topLevel << QString::fromStdString(it.key());
        QCOMPARE(topLevel, (QStringList{"stats", "log", "inbounds", "outbounds", "routing"}));
    }

    void patchOfACustomDocument() {
        // No http inbound, a SOCKS inbound open to the network without settings,
        // no inbounds list at all in the second case.
        const QString custom =
            QStringLiteral(R"({"inbounds":[{"protocol":"socks","listen":"0.0.0.0","port":1080},"junk"],)"
                           R"("outbounds":[{"protocol":"freedom","streamSettings":"bad"}],"keep":null})");
        const Json out = decode(patchCoreConfig(custom, 30001, 30002, {}, std::nullopt));
        // The address and port are overwritten in place, so they keep their position, and the
        // missing settings are added with UDP switched on.
        QCOMPARE(
            out["inbounds"][0].dump(),
            std::string(R"({"protocol":"socks","listen":"127.0.0.1","port":30001,"settings":{"udp":true}})"));
        // An entry that is not an object is left where it was. The added HTTP inbound goes after
        // it, at index 2.
        QCOMPARE(out["inbounds"][1].get<std::string>(), "junk");
        QCOMPARE(out["inbounds"][2].dump(),
                 std::string(R"({"tag":"http_proxy","listen":"127.0.0.1","port":30002,)"
                             R"("protocol":"http","settings":{"allowTransparent":false}})"));
        QVERIFY(out.contains("keep") && out["keep"].is_null());
        QCOMPARE(out["outbounds"][0]["streamSettings"].get<std::string>(), "bad"); // no interface asked for

        const Json bare =
            decode(patchCoreConfig(QStringLiteral(R"({"inbounds":5})"), 1, 2, {}, QStringLiteral("eth1")));
        // An inbounds member that is no list is replaced by one holding just the HTTP inbound. No
        // SOCKS inbound is made up, and the interface has no effect because there are no
        // outbounds.
        QCOMPARE(bare.dump(), std::string(R"({"inbounds":[{"tag":"http_proxy","listen":"127.0.0.1","port":2,)"
                                          R"("protocol":"http","settings":{"allowTransparent":false}}]})"));
    }

    // Every inbound of a configuration of the user's own listens on loopback only, whatever
    // address it named or left out.
    void patchKeepsEveryInboundOnLoopback() {
        const QString custom = QStringLiteral(
            R"({"inbounds":[{"protocol":"dokodemo-door","listen":"0.0.0.0","port":5353},)"
            R"({"protocol":"vmess","port":443},{"protocol":"socks","listen":"::","port":1080},)"
            R"({"protocol":"http","listen":"192.168.1.10","port":8080}]})");
        const Json out = decode(patchCoreConfig(custom, 30001, 30002, {}, std::nullopt));
        // Still four entries: an HTTP inbound exists, so none is added.
        QCOMPARE(out["inbounds"].size(), std::size_t(4));
        for (const Json& inbound : out["inbounds"])
            QCOMPARE(inbound["listen"].get<std::string>(), "127.0.0.1");
        // Only the SOCKS and HTTP inbounds get the app's ports. Other protocols keep their own and
        // change just the address they listen on.
        QCOMPARE(out["inbounds"][0]["port"].get<int>(), 5353);
        QCOMPARE(out["inbounds"][2]["port"].get<int>(), 30001);
        QCOMPARE(out["inbounds"][3]["port"].get<int>(), 30002);
    }

    // The list and the number are valid JSON but not objects, so there is nothing to patch in them
    // either.
    void patchLeavesUndecodableTextAlone_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("not json") << "{\"inbounds\": [";
        QTest::newRow("a list") << "[{\"protocol\":\"socks\"}]";
        QTest::newRow("a number") << "42";
        QTest::newRow("empty") << "";
    }
    void patchLeavesUndecodableTextAlone() {
        QFETCH(QString, text);
        // Hosts and an interface are passed although they cannot be applied, so any attempt to
        // patch or reformat would show as a changed text.
        QCOMPARE(
            patchCoreConfig(text, 1, 2, {{QStringLiteral("a"), QStringLiteral("b")}}, QStringLiteral("eth0")),
            text);
    }

    void defaultRouteDevice_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("device");
        QTest::newRow("one route") << "default via 192.168.1.1 dev wlp2s0 proto dhcp metric 600"
                                   << "wlp2s0";
        QTest::newRow("lowest metric wins")
            << "default via 10.0.0.1 dev wlan0 metric 600\ndefault via 10.0.1.1 dev eth0 metric 100"
            << "eth0";
        // A route without a metric ranks as 0 and so beats the metric of 5, although it comes
        // second.
        QTest::newRow("no metric counts as 0")
            << "default via 10.0.0.1 dev wlan0 metric 5\ndefault via 10.0.1.1 dev eth0"
            << "eth0";
        QTest::newRow("equal metrics: first line") << "default dev a metric 7\ndefault dev b metric 7"
                                                   << "a";
        // The app's own tunnel is passed over even with the lowest metric; binding direct traffic
        // to it would send that traffic back into the tunnel.
        QTest::newRow("own tunnel skipped")
            << "default dev quolva0 metric 0\ndefault via 10.0.0.1 dev eth0 metric 100"
            << "eth0";
        // A line that names no device cannot win, whatever its metric, so the route with metric 9
        // is taken.
        QTest::newRow("line without dev")
            << "default via 10.0.0.1 metric 1\ndefault via 10.0.0.1 dev eth2 metric 9"
            << "eth2";
        QTest::newRow("nothing") << ""
                                 << "";
        QTest::newRow("only the tunnel") << "default dev quolva0"
                                         << "";
        // The word "nodev" must not be read as "dev" with the device x. The second line names a
        // device called tab and ends that name with a tab character instead of a blank.
        QTest::newRow("word boundary") << "default via 10.0.0.1 nodev x\ndefault dev tab\tmetric 3"
                                       << "tab";
    }
    void defaultRouteDevice() {
        QFETCH(QString, output);
        QFETCH(QString, device);
        // The function returns no value when no route fits; the rows show that as an empty text.
        QCOMPARE(pickDefaultRouteDevice(output).value_or(QString()), device);
    }

    void physicalInterfaceThroughIp() {
        QTemporaryDir dir;
        const QString logFile = dir.filePath(QStringLiteral("tools.log"));
        // The variable must hold the path of the source tree; whoever runs the test has to set it.
        const QString fakeTools =
            qEnvironmentVariable("QUOLVA_SOURCE_DIR") + QStringLiteral("/tests/support/fake-tools");
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", (fakeTools + QLatin1Char(':')).toUtf8() + oldPath);
        qputenv("QUOLVA_FAKE_TOOLS_LOG", logFile.toUtf8());
        qputenv("QUOLVA_FAKE_IP_OUTPUT", "default via 10.0.0.1 dev wlan0 metric 600\n"
                                         "default via 10.0.1.1 dev enp0s31f6 proto dhcp metric 100");
        // Both routes name a device, and the metric of 100 beats the 600 of the first line.
        QCOMPARE(QCoro::waitFor(detectPhysicalInterface()).value_or(QString()), QStringLiteral("enp0s31f6"));
        QFile log(logFile);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("ip\t-4\troute\tshow\tdefault\n"));
        // The output still holds usable routes, but a non-zero exit code makes the result count as
        // none.
        qputenv("QUOLVA_FAKE_IP_EXIT", "2");
        QCOMPARE(QCoro::waitFor(detectPhysicalInterface()), std::nullopt);
        // The environment belongs to the whole process, so it is put back for the tests that
        // follow.
        qunsetenv("QUOLVA_FAKE_IP_EXIT");
        qunsetenv("QUOLVA_FAKE_IP_OUTPUT");
        qunsetenv("QUOLVA_FAKE_TOOLS_LOG");
        qputenv("PATH", oldPath);
    }

    void resolver() {
        QCOMPARE(QCoro::waitFor(resolveIpv4(QStringLiteral("127.0.0.1"))),
                 QStringList{QStringLiteral("127.0.0.1")});
        QCOMPARE(QCoro::waitFor(resolveIpv4(QStringLiteral("  "))), QStringList());
        // Only IPv4 addresses are returned, so an IPv6 literal gives an empty list instead of
        // being passed through.
        QCOMPARE(QCoro::waitFor(resolveIpv4(QStringLiteral("::1"))), QStringList());
        QCOMPARE(QCoro::waitFor(resolveIpv4(QStringLiteral("vps.example.invalid"))), QStringList());
        // Names under .invalid are reserved and never exist. Upper case and a closing dot must not
        // change that result.
        QCOMPARE(QCoro::waitFor(resolveIpv4(QStringLiteral("INVALID."))), QStringList());
        // Checked with contains and not as a whole list, because a machine may map localhost to
        // further addresses.
        QVERIFY(
            QCoro::waitFor(resolveIpv4(QStringLiteral("localhost"))).contains(QStringLiteral("127.0.0.1")));
    }
};

// Creates a QCoreApplication without a GUI, which gives the timers and coroutines their event loop
// and lets the test run without a display. The moc file is included below because the class with
// Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(VpnEngineTest)
#include "tst_vpn_engine.moc"
