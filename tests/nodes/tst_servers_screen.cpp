// The servers screen as real QML in an offscreen window, opened the way the dashboard
// opens it (initialIndex, balanceMode; closed with the chosen index): twenty local nodes measured through the
// real core with at most eight at once and shown as they arrive, the search, the stored choice, the
// load-balancing profiles, the refresh from the subscription of the fake backend, and the rows' latency, dot,
// flag and name fallbacks.

#include "AppTexts.h"
#include "DeploymentSettings.h"
#include "FakeBackend.h"
#include "Fonts.h"
#include "LatencyServers.h"
#include "LatencyTest.h"
#include "Navigator.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "Preferences.h"
#include "ServerList.h"
#include "ServersModel.h"
#include "Theme.h"
#include "ToastService.h"
#include "ui/QuickTestSupport.h"
#include "ui/TextFit.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTest>

using namespace quolva;
using namespace quolva::test;
using namespace quolva::testing;

namespace {

const QUrl kScreen(QStringLiteral("qrc:/Quolva/Nodes/ServerListScreen.qml"));

ServerEntry entry(const QString& name, const QString& link,
                  const std::optional<QString>& flag = QStringLiteral("JP")) {
    return {flag, name, link, std::nullopt, std::nullopt};
}

void store(const QList<ServerEntry>& entries) {
    QVERIFY(QCoro::waitFor(saveServerList(entries)));
}

void setPref(const char* key, int value) {
    QVERIFY(QCoro::waitFor(setIntPref(QString::fromLatin1(key), value)));
}

std::optional<qint64> prefOf(const char* key) {
    return readIntPref(QString::fromLatin1(key));
}

// Every toast shown, in order.
class ToastLog : public QObject {
public:
    ToastLog() {
        connect(ToastService::instance(), &ToastService::toastChanged, this, [this] {
            ToastService* toasts = ToastService::instance();
            if (toasts->isVisible() && toasts->serial() != m_serial) {
                m_serial = toasts->serial();
                entries.append({ToastType(toasts->typeIndex()), toasts->text()});
            }
        });
    }
    QList<std::pair<ToastType, QString>> entries;

private:
    int m_serial = -1;
};

} // namespace

class ServersScreenTest : public QObject {
    Q_OBJECT

private:
    FakeBackend m_backend;
    std::unique_ptr<LatencyServers> m_servers;
    std::unique_ptr<QuickView> m_view;
    QTemporaryDir m_pages;
    ToastLog m_toasts;
    QVariant m_closedWith;
    bool m_closed = false;
    int m_selectedCalls = 0;

    QQuickItem* item(const QString& name) const { return m_view->item(name); }
    QString textOf(const QString& name) const { return m_view->textOf(name); }
    ServersModel* model() const {
        QQuickItem* screen = item(QStringLiteral("servers-screen"));
        return screen ? screen->property("model").value<ServersModel*>() : nullptr;
    }
    int selectedCalls() const { return m_selectedCalls; }

    void waitStackIdle() {
        QQuickItem* stack = item(QStringLiteral("navigator"));
        QTRY_VERIFY(stack && !stack->property("busy").toBool());
    }

    // Opens the screen as the dashboard does and remembers what it closes with.
    void openScreen(int initialIndex, bool balanceMode) {
        m_closed = false;
        m_closedWith = QVariant();
        m_selectedCalls = 0;
        const QVariantMap properties{{QStringLiteral("initialIndex"), initialIndex},
                                     {QStringLiteral("balanceMode"), balanceMode}};
        auto open = [](ServersScreenTest* self, QVariantMap properties) -> QCoro::Task<> {
            QCoro::Task<QVariant> opening = Navigator::instance()->openPage(kScreen, std::move(properties));
            const QVariant result = co_await opening;
            self->m_closedWith = result;
            self->m_closed = true;
        };
        open(this, properties);
        waitStackIdle();
        QTRY_VERIFY(model());
        model()->setOnSelected([this] { ++m_selectedCalls; });
    }

    // The delegate of the row at a position of the full list.
    QQuickItem* row(int position) const { return item(QStringLiteral("servers-row-%1").arg(position)); }
    QString rowText(int position, const QString& part) const {
        QQuickItem* found = findItem(row(position), QStringLiteral("servers-row-") + part);
        return found && isShown(found) ? found->property("text").toString() : QString();
    }
    bool rowShows(int position, const QString& part) const {
        return isShown(findItem(row(position), QStringLiteral("servers-row-") + part));
    }

    void type(const QString& text) {
        QQuickItem* input = item(QStringLiteral("servers-search"));
        QVERIFY(input);
        click(input);
        QTRY_VERIFY(input->hasActiveFocus());
        for (const QChar c : text)
            QTest::keyClick(&m_view->window, char(c.unicode()));
        QCOMPARE(input->property("text").toString(), text);
    }

    QString subscribeUrl() const {
        return m_backend.url(QStringLiteral("api/v1/client/subscribe")) + QStringLiteral("?token=") +
               m_backend.account().subscriptionToken;
    }

private Q_SLOTS:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        loadAppFonts();
        QVERIFY(QCoro::waitFor(openPreferenceStore()));
        QVERIFY(m_backend.start());
        m_backend.useAsDeployment();
        m_servers = std::make_unique<LatencyServers>();
        deployment().probeUrl = m_servers->probeUrl();
        AppTexts::instance()->loadLocale(QStringLiteral("en_US"));

        const QString blank = m_pages.filePath(QStringLiteral("Blank.qml"));
        QFile file(blank);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nRectangle { objectName: \"blank-page\" }\n");
        file.close();
        Navigator* nav = Navigator::instance();
        nav->resetForTesting();
        nav->createRouter();
        nav->registerRoute(QStringLiteral("/"), QUrl::fromLocalFile(blank));

        m_view = std::make_unique<QuickView>(420, 760);
        m_view->loadAppRoot();
        QVERIFY(m_view->root);
        QVERIFY(QTest::qWaitForWindowExposed(&m_view->window));
        nav->go(QStringLiteral("/"), false, true);
        waitStackIdle();
    }

    void cleanupTestCase() {
        m_view.reset();
        Navigator::instance()->resetForTesting();
        m_servers.reset();
    }

    void init() {
        setPref(prefs::kPingUsedConnect, 0);
        setPref(prefs::kDataIndex, -1);
        setPref(prefs::kLoadBalancingProfileIndex, 0);
        QVERIFY(
            QCoro::waitFor(PreferenceStore::instance()->remove(QString::fromLatin1(prefs::kSubscribeInfo))));
        QVERIFY(QCoro::waitFor(
            setEncryptedString(QString::fromLatin1(prefs::kAuthData), m_backend.account().authData)));
        m_backend.clearSwitches();
        m_backend.clearRequests();
        m_servers->http->delayMs = 0;
        ToastService::instance()->dismissAll();
        m_toasts.entries.clear();
    }

    void cleanup() {
        Navigator::instance()->go(QStringLiteral("/"), false, true);
        waitStackIdle();
        QTRY_VERIFY(!item(QStringLiteral("servers-screen")));
    }

    void twentyNodesAreMeasuredEightAtATime() {
        setPref(prefs::kPingUsedConnect, 1); // through the core
        QList<ServerEntry> nodes;
        for (int i = 0; i < 20; ++i)
            nodes.append(entry(QStringLiteral("Node %1").arg(i),
                               QStringLiteral("socks://127.0.0.1:%1#n%2").arg(m_servers->socksPort).arg(i)));
        store(nodes);
        m_servers->http->delayMs = 80; // five probes of 80 ms per node
        m_servers->http->resetCounts();

        openScreen(0, false);
        ServersModel* servers = model();
        QCOMPARE(servers->count(), 20);
        // Results reach the rows while others are still being measured.
        int seenPartial = 0;
        int peakMeasuring = 0;
        QObject watching; // ends the watch when this test returns
        connect(servers, &QAbstractItemModel::dataChanged, &watching, [&] {
            int done = 0, loading = 0;
            for (int r = 0; r < servers->count(); ++r) {
                const QString status = servers->data(servers->index(r), ServersModel::StatusRole).toString();
                done += status == QLatin1String("good") || status == QLatin1String("slow");
                loading += status == QLatin1String("loading");
            }
            if (done > 0 && done < 20 && loading > 0)
                ++seenPartial;
            // Rows keep their spinner until their batch is shown: those being measured
            // are the loading rows whose result is not in yet.
            const LatencyPass& pass = servers->latencyPass();
            peakMeasuring = std::max(peakMeasuring, int(pass.loading().size()) - pass.pendingCount());
        });
        QTRY_VERIFY_WITH_TIMEOUT(servers->latencyPass().results().size() == 20, 20000);
        QTRY_VERIFY(!servers->measuring());

        QVERIFY2(seenPartial > 0, "every result arrived at once");
        QVERIFY2(peakMeasuring <= LatencyPass::kMaxWorkers && peakMeasuring >= 4,
                 qPrintable(QString::number(peakMeasuring)));
        const int peak = m_servers->http->maxInFlight;
        QVERIFY2(peak <= 8 && peak >= 4, qPrintable(QString::number(peak)));
        QVERIFY(m_servers->http->probes >= 100);
        for (int r = 0; r < 20; ++r) {
            const int latency = servers->data(servers->index(r), ServersModel::LatencyRole).toInt();
            QVERIFY2(latency >= 80 && latency < 1000, qPrintable(QString::number(latency)));
        }
        // The first row on screen: "<n> ms" and the green dot.
        QTRY_VERIFY(rowText(0, QStringLiteral("latency")).endsWith(QStringLiteral(" ms")));
        QVERIFY(rowShows(0, QStringLiteral("dot")));
        QVERIFY(!rowShows(0, QStringLiteral("spinner")));
    }

    void searchKeepsNamesAndTheChoiceIsStored() {
        const QString closed = QStringLiteral("socks://127.0.0.1:%1").arg(closedLoopbackPort());
        store({entry(QStringLiteral("Osaka"), closed), entry(QStringLiteral("Tokyo 1"), closed),
               entry(QStringLiteral("Seoul"), closed), entry(QStringLiteral("TOKYO 2"), closed),
               entry(QStringLiteral("Kyoto"), closed)});
        openScreen(1, false);
        QCOMPARE(textOf(QStringLiteral("servers-title")), QStringLiteral("Location"));
        QCOMPARE(item(QStringLiteral("servers-search"))->property("placeholderText").toString(),
                 QStringLiteral("Searching for city or country..."));
        QVERIFY(rowShows(1, QStringLiteral("check")));
        QTRY_VERIFY(!model()->measuring() && model()->latencyPass().results().size() == 5);

        type(QStringLiteral("tok"));
        QCOMPARE(model()->count(), 2);
        QCOMPARE(model()->positionAt(0), 1);
        QCOMPARE(model()->positionAt(1), 3);
        QTRY_VERIFY(row(3));
        QCOMPARE(rowText(3, QStringLiteral("name")), QStringLiteral("TOKYO 2"));
        // Refused: the TCP probe failed.
        QCOMPARE(rowText(3, QStringLiteral("latency")), QStringLiteral("timeout"));
        QVERIFY(!item(QStringLiteral("servers-empty"))->isVisible());

        click(row(3));
        QTRY_VERIFY(m_closed);
        QCOMPARE(prefOf(prefs::kDataIndex), std::optional<qint64>(3));
        QCOMPARE(m_closedWith.toInt(), 3);
        QCOMPARE(selectedCalls(), 1);
    }

    void aSearchWithoutMatchesSaysSo() {
        store({entry(QStringLiteral("Osaka"), QStringLiteral("vless://x@127.0.0.1:1"))});
        openScreen(0, false);
        type(QStringLiteral("zz"));
        QCOMPARE(model()->count(), 0);
        QTRY_VERIFY(isShown(item(QStringLiteral("servers-empty"))));
        QCOMPARE(textOf(QStringLiteral("servers-empty")), QStringLiteral("No server found"));
        // Back closes without a choice.
        click(item(QStringLiteral("servers-back")));
        QTRY_VERIFY(m_closed);
        QVERIFY(!m_closedWith.isValid() || m_closedWith.isNull());
        QCOMPARE(prefOf(prefs::kDataIndex), std::optional<qint64>(-1));
        QCOMPARE(selectedCalls(), 0);
    }

    void balanceModeListsTheProfiles() {
        store({entry(QStringLiteral("A"), QStringLiteral("vless://x@127.0.0.1:1")),
               entry(QStringLiteral("B"), QStringLiteral("vless://x@127.0.0.1:2")),
               entry(QStringLiteral("C"), QStringLiteral("vless://x@127.0.0.1:3")),
               entry(QStringLiteral("D"), QStringLiteral("vless://x@127.0.0.1:4"))});
        setPref(prefs::kLoadBalancingProfileIndex, 2);
        openScreen(0, true);
        QCOMPARE(textOf(QStringLiteral("servers-title")), QStringLiteral("Load Balancing · 4 servers"));
        QCOMPARE(item(QStringLiteral("servers-search"))->property("placeholderText").toString(),
                 QStringLiteral("Searching for balance mode..."));
        QCOMPARE(model()->count(), 3);
        QTRY_VERIFY(row(2));
        const QStringList titles{QStringLiteral("Load Balancing · Lowest ping"),
                                 QStringLiteral("Load Balancing · Stable"),
                                 QStringLiteral("Load Balancing · Round Robin")};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rowText(i, QStringLiteral("name")), titles.at(i));
            QCOMPARE(findItem(row(i), QStringLiteral("servers-row-badge"))->property("label").toString(),
                     QStringLiteral("4 SERVERS"));
            QVERIFY(!rowShows(i, QStringLiteral("latency")));
            QVERIFY(!rowShows(i, QStringLiteral("dot")));
            QCOMPARE(findItem(row(i), QStringLiteral("servers-row-flag"))->property("code").toString(),
                     QStringLiteral("AUTO"));
        }
        QCOMPARE(rowText(1, QStringLiteral("info")),
                 QStringLiteral("Auto-selects from stable server group and switches on failure"));
        QVERIFY(rowShows(2, QStringLiteral("check"))); // the stored profile
        QVERIFY(!rowShows(0, QStringLiteral("check")));
        QTest::qWait(300);
        QCOMPARE(model()->latencyPass().generation(), 0); // no pass in this mode

        type(QStringLiteral("zz"));
        QTRY_COMPARE(textOf(QStringLiteral("servers-empty")), QStringLiteral("No balance mode found"));
        QMetaObject::invokeMethod(item(QStringLiteral("servers-search")), "clear");
        QTRY_VERIFY(row(1));
        click(row(1));
        QTRY_VERIFY(m_closed);
        QCOMPARE(prefOf(prefs::kLoadBalancingProfileIndex), std::optional<qint64>(1));
        QCOMPARE(prefOf(prefs::kDataIndex), std::optional<qint64>(-1));
        QCOMPARE(m_closedWith.toInt(), 1);
        QCOMPARE(selectedCalls(), 1);
    }

    void refreshWithoutAUrlKeepsTheList() {
        const QList<ServerEntry> before{
            entry(QStringLiteral("Osaka"), QStringLiteral("vless://x@127.0.0.1:1"))};
        store(before);
        openScreen(0, false);
        click(item(QStringLiteral("servers-refresh")));
        QTRY_VERIFY(!model()->busy());
        QCOMPARE(m_toasts.entries.value(0),
                 std::pair(ToastType::err, QStringLiteral("Update Server Failed: URL not found")));
        QVERIFY(model()->entries() == before);
        QVERIFY(loadServerList() == before);
        QCOMPARE(selectedCalls(), 0);
        QVERIFY(!m_closed);
    }

    void aRefreshThatThrowsSaysDownloadError() {
        const QList<ServerEntry> before{
            entry(QStringLiteral("Osaka"), QStringLiteral("vless://x@127.0.0.1:1"))};
        store(before);
        openScreen(0, false);
        model()->setUpdateServers([](ScreenContextPtr) -> QCoro::Task<SubscriptionFetchResult> {
            throw std::runtime_error("connection reset");
            co_return SubscriptionFetchResult{};
        });
        click(item(QStringLiteral("servers-refresh")));
        QTRY_VERIFY(!model()->busy());
        QCOMPARE(m_toasts.entries.value(0),
                 std::pair(ToastType::err, QStringLiteral("Download error: connection reset")));
        QVERIFY(model()->entries() == before);
        QCOMPARE(selectedCalls(), 0);
    }

    void refreshTakesTheNewListOnce() {
        store({entry(QStringLiteral("A"), QStringLiteral("vless://x@127.0.0.1:1")),
               entry(QStringLiteral("B"), QStringLiteral("vless://x@127.0.0.1:2")),
               entry(QStringLiteral("C"), QStringLiteral("vless://x@127.0.0.1:3"))});
        QVERIFY(QCoro::waitFor(
            saveSubscribeInfo(QStringLiteral("{\"subscribe_url\":\"%1\"}").arg(subscribeUrl()))));
        FakeAnswer slow = FakeAnswer::text(m_backend.account().subscriptionList.toUtf8());
        slow.delayMs = 400;
        m_backend.setAnswer(QStringLiteral("api/v1/client/subscribe"), slow);
        openScreen(2, false);
        QCOMPARE(model()->selectedIndex(), 2);
        const int generation = model()->latencyPass().generation();

        click(item(QStringLiteral("servers-refresh")));
        QTRY_VERIFY(model()->busy());
        QCOMPARE(item(QStringLiteral("servers-refresh-icon"))->property("name").toString(),
                 QStringLiteral("hourglass"));
        click(item(QStringLiteral("servers-refresh"))); // ignored while busy
        QTRY_VERIFY_WITH_TIMEOUT(!model()->busy(), 8000);

        QCOMPARE(m_backend.requestsTo(QStringLiteral("api/v1/client/subscribe")).size(), 1);
        QCOMPARE(m_toasts.entries.value(0),
                 std::pair(ToastType::info, QStringLiteral("Update Server Successfully !!")));
        QCOMPARE(model()->entryCount(), 2);    // the fake subscription's two nodes
        QCOMPARE(model()->selectedIndex(), 0); // 2 is past the end of the new list
        QVERIFY(rowShows(0, QStringLiteral("check")));
        QCOMPARE(selectedCalls(), 1);
        QCOMPARE(item(QStringLiteral("servers-refresh-icon"))->property("name").toString(),
                 QStringLiteral("refresh"));
        // A new pass over the new list.
        QVERIFY(model()->latencyPass().generation() > generation);
        QTRY_COMPARE(model()->latencyPass().results().size(), 2);
        QVERIFY(!m_closed);
    }

    void closingStopsThePass() {
        setPref(prefs::kPingUsedConnect, 1);
        QList<ServerEntry> nodes;
        for (int i = 0; i < 20; ++i)
            nodes.append(entry(QStringLiteral("N%1").arg(i),
                               QStringLiteral("socks://127.0.0.1:%1").arg(m_servers->socksPort)));
        store(nodes);
        m_servers->http->delayMs = 100;
        openScreen(0, false);
        QPointer<ServersModel> servers = model();
        QTRY_VERIFY(servers->latencyPass().loading().size() >= 2);
        click(item(QStringLiteral("servers-back")));
        QTRY_VERIFY(m_closed);
        QTRY_VERIFY(!servers);
        // The measurements under way end on their own; no new node is started. A node's
        // five probes follow one another, so none in flight for a moment is not yet the end:
        // the pass has ended once no probe came for 300 ms.
        QElapsedTimer limit;
        limit.start();
        int probes = m_servers->http->probes;
        for (;;) {
            QTest::qWait(300);
            const int now = m_servers->http->probes;
            if (now == probes && m_servers->http->inFlight.load() == 0)
                break;
            probes = now;
            QVERIFY2(limit.elapsed() < 8000, "the measurements did not end");
        }
        QTest::qWait(700);
        QCOMPARE(m_servers->http->probes.load(), probes);
    }

    void rowsShowStatusAndFallbacks() {
        store({entry(QStringLiteral("x"), QStringLiteral("x"))});
        openScreen(0, false);
        const QVariantList entries{
            QVariantMap{{"flag", "JP"}, {"name", "Fast"}, {"data", "vless://a@h:1"}},
            QVariantMap{{"flag", "SG"}, {"name", "Slow"}, {"data", " TROJAN://a@h:1"}},
            QVariantMap{{"flag", "HK"}, {"name", "Down"}, {"data", "hy2://a@h:1"}},
            QVariantMap{{"data", "wg://k@h:1"}}, // no flag, no name
            QVariantMap{{"flag", "US"}, {"name", "Busy"}, {"data", "://nothing"}},
        };
        model()->showPreview(entries, QVariantMap{{"0", 299}, {"1", 300}, {"2", -1}}, QVariantList{4});
        QTRY_VERIFY(row(4));
        QCOMPARE(rowText(0, QStringLiteral("latency")), QStringLiteral("299 ms"));
        QCOMPARE(rowText(1, QStringLiteral("latency")), QStringLiteral("300 ms"));
        QCOMPARE(rowText(2, QStringLiteral("latency")), QStringLiteral("timeout"));
        QCOMPARE(rowText(3, QStringLiteral("latency")), QString());
        QVERIFY(!rowShows(3, QStringLiteral("dot")));
        QVERIFY(rowShows(4, QStringLiteral("spinner")));
        QCOMPARE(row(0)->property("statusColor").value<QColor>(), QColor(0x12A15E));
        QCOMPARE(row(1)->property("statusColor").value<QColor>(), QColor(0xD98E0B));
        QCOMPARE(row(2)->property("statusColor").value<QColor>(), QColor(0xD41835));
        QCOMPARE(findItem(row(0), QStringLiteral("servers-row-badge"))->property("label").toString(),
                 QStringLiteral("VLESS"));
        QCOMPARE(findItem(row(1), QStringLiteral("servers-row-badge"))->property("label").toString(),
                 QStringLiteral("TROJAN"));
        QCOMPARE(findItem(row(2), QStringLiteral("servers-row-badge"))->property("label").toString(),
                 QStringLiteral("HYSTERIA"));
        QVERIFY(!rowShows(4, QStringLiteral("badge")));
        QCOMPARE(rowText(3, QStringLiteral("name")), QStringLiteral("Unknown"));
        QCOMPARE(findItem(row(3), QStringLiteral("servers-row-flag"))->property("code").toString(),
                 QStringLiteral("VN"));
        QVERIFY(!rowShows(3, QStringLiteral("info"))); // node mode shows no description
        QUOLVA_VERIFY_TEXTS_FIT(m_view->root);
    }

    void statusOfALatency_data() {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QVariant>("latency");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("not measured") << false << QVariant() << QString("unknown") << QString("");
        QTest::newRow("being measured") << true << QVariant(120) << QString("loading") << QString("");
        QTest::newRow("1 ms") << false << QVariant(1) << QString("good") << QString("1 ms");
        QTest::newRow("299 ms") << false << QVariant(299) << QString("good") << QString("299 ms");
        QTest::newRow("300 ms") << false << QVariant(300) << QString("slow") << QString("300 ms");
        QTest::newRow("0") << false << QVariant(0) << QString("timeout") << QString("timeout");
        QTest::newRow("failed") << false << QVariant(-1) << QString("timeout") << QString("timeout");
    }

    void statusOfALatency() {
        QFETCH(bool, loading);
        QFETCH(QVariant, latency);
        QFETCH(QString, status);
        QFETCH(QString, text);
        const std::optional<int> value =
            latency.isValid() ? std::optional<int>(latency.toInt()) : std::nullopt;
        const ServersModel::PingStatus computed = ServersModel::pingStatusFor(loading, value);
        QCOMPARE(ServersModel::pingStatusName(computed), status);
        QCOMPARE(ServersModel::latencyText(computed, value), text);
    }

    void protocolLabels_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("label");
        QTest::newRow("vless") << QString("vless://u@h:1") << QString("VLESS");
        QTest::newRow("vmess") << QString("vmess://abc") << QString("VMESS");
        QTest::newRow("trojan, upper case, blanks") << QString("  Trojan://p@h:1 \n") << QString("TROJAN");
        QTest::newRow("ss") << QString("ss://x") << QString("SS");
        QTest::newRow("ssr") << QString("ssr://x") << QString("SSR");
        QTest::newRow("socks") << QString("socks://h:1") << QString("SOCKS");
        QTest::newRow("socks5") << QString("socks5://h:1") << QString("SOCKS");
        QTest::newRow("hysteria") << QString("hysteria://h:1") << QString("HYSTERIA");
        QTest::newRow("hysteria2") << QString("hysteria2://h:1") << QString("HYSTERIA");
        QTest::newRow("hy2") << QString("hy2://h:1") << QString("HYSTERIA");
        QTest::newRow("tuic") << QString("tuic://h:1") << QString("TUIC");
        QTest::newRow("wireguard") << QString("wireguard://h:1") << QString("WIREGUARD");
        QTest::newRow("wg") << QString("wg://h:1") << QString("WIREGUARD");
        QTest::newRow("other scheme") << QString("http://h:1") << QString("HTTP");
        QTest::newRow("no scheme") << QString("h:1") << QString("");
        QTest::newRow("separator first") << QString("://h") << QString("");
        QTest::newRow("empty") << QString("") << QString("");
    }

    void protocolLabels() {
        QFETCH(QString, link);
        QFETCH(QString, label);
        QCOMPARE(protocolLabel(link), label);
    }
};

QTEST_MAIN(ServersScreenTest)
#include "tst_servers_screen.moc"
