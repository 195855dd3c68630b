// Fetching subscription content from the fake backend: every layer form gives the
// same server list, failures give their messages, and TIME_SERVER and DATA_LIST
// change only when a list was stored.

#include "FakeBackend.h"
#include "ServerList.h"
#include "SubscriptionFetch.h"
#include "SubscriptionTestViews.h"
#include "support/BackendStore.h"
#include "support/ServerEntries.h"

#include <PreferenceKeys.h>
#include <PreferenceStore.h>
#include <Preferences.h>
#include <QCoroTask>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <StoredSettings.h>

using namespace quolva;
using namespace quolva::test;

Q_DECLARE_METATYPE(quolva::test::SubscriptionLayers)

namespace {

QStringList sampleLinks() {
    return {
        QStringLiteral("vless://b831381d-6324-4d53-ad4f-8cda48b30811@127.0.0.1:20443"
                       "?encryption=none&security=none&type=tcp#%F0%9F%87%AF%F0%9F%87%B5%20Tokyo"),
        QStringLiteral("ss://YWVzLTI1Ni1nY206cGFzc3dvcmQ@127.0.0.1:8388#Singapore%20SS"),
        QStringLiteral("trojan://secret@127.0.0.1:20444?security=tls&sni=localhost#Ha%20Noi%20Trojan"),
    };
}

// The links with a line that is no share link between them.
QString sampleList(const QString& lineEnd) {
    QStringList lines = sampleLinks();
    lines.insert(1, QStringLiteral("not a share link"));
    return lines.join(lineEnd) + lineEnd;
}

QList<ServerEntry> expectedEntries() {
    const QStringList links = sampleLinks();
    return {
        serverEntry("JP", QStringLiteral("🇯🇵 Tokyo"), links[0]),
        serverEntry("SG", QStringLiteral("Singapore SS"), links[1]),
        serverEntry("VN", QStringLiteral("Ha Noi Trojan"), links[2]),
    };
}

// The list that DATA_LIST holds now, read afresh.
QString storedListText() {
    clearServerListCache();
    return entriesText(loadServerList());
}

} // namespace

class SubscriptionFetchTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    FakeBackend m_backend;
    int m_storeCount = 0;

    // A stored list and stamp that a failed fetch must leave alone.
    void storeEarlierList() {
        QVERIFY(QCoro::waitFor(quolva::saveServerList(QList<ServerEntry>{
            serverEntry("HK", QStringLiteral("Earlier"), QStringLiteral("ss://earlier"))})));
        QVERIFY(QCoro::waitFor(saveServerUpdateTime(1234)));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(startBackendAsDeployment(m_dir, m_backend)); }

    // Each case starts from an empty store that holds only the token.
    void init() {
        QVERIFY(!openStoreWithToken(m_dir, m_storeCount, m_backend).isEmpty());
        clearServerListCache();
        m_backend.clearSwitches();
        m_backend.clearRequests();
        m_backend.account().subscriptionList = sampleList(QStringLiteral("\n"));
        m_backend.account().subscriptionLayers = SubscriptionLayers{};
    }

    void everyLayerFormGivesTheSameList_data() {
        QTest::addColumn<bool>("invisible");
        QTest::addColumn<bool>("cipher");
        QTest::addColumn<bool>("base64");
        QTest::addColumn<bool>("urlSafe");
        QTest::addColumn<QString>("lineEnd");
        const QString lf = QStringLiteral("\n");
        const QString crlf = QStringLiteral("\r\n");
        QTest::newRow("plain links") << false << false << false << false << lf;
        QTest::newRow("base64") << false << false << true << false << lf;
        QTest::newRow("url-safe base64") << false << false << true << true << lf;
        QTest::newRow("invisible") << true << false << false << false << lf;
        QTest::newRow("invisible, base64") << true << false << true << false << lf;
        QTest::newRow("invisible, cipher") << true << true << false << false << lf;
        QTest::newRow("invisible, cipher, base64") << true << true << true << false << lf;
        QTest::newRow("invisible, cipher, url-safe base64") << true << true << true << true << lf;
        QTest::newRow("plain links, CRLF") << false << false << false << false << crlf;
        QTest::newRow("base64 of CRLF lines") << false << false << true << false << crlf;
        QTest::newRow("all layers, CRLF lines") << true << true << true << false << crlf;
    }
    void everyLayerFormGivesTheSameList() {
        QFETCH(bool, invisible);
        QFETCH(bool, cipher);
        QFETCH(bool, base64);
        QFETCH(bool, urlSafe);
        QFETCH(QString, lineEnd);
        m_backend.account().subscriptionList = sampleList(lineEnd);
        m_backend.account().subscriptionLayers = {invisible, cipher, base64, urlSafe};
        auto view = std::make_shared<RecordingView>();

        const qint64 before = nowMs();
        const SubscriptionFetchResult result =
            QCoro::waitFor(getServerFromURL(subscribeUrl(m_backend), view, view->statusRecorder()));
        const qint64 after = nowMs();

        QCOMPARE(result.message, QStringLiteral("Update Server Successfully !!"));
        QVERIFY(result.content);
        if (!cipher) // the cipher's IV is random; the other forms are fixed
            QCOMPARE(*result.content,
                     layeredSubscription(sampleList(lineEnd), {invisible, false, base64, urlSafe}));
        QCOMPARE(storedListText(), entriesText(expectedEntries()));
        const auto stamp = readIntPref(prefs::kTimeServer);
        QVERIFY(stamp && *stamp >= before && *stamp <= after);
        QCOMPARE(view->events, QStringList({QStringLiteral("refreshed"), QStringLiteral("status:-")}));
    }

    void requestCarriesTheToken() {
        QVERIFY(QCoro::waitFor(getServerFromURL(subscribeUrl(m_backend))).ok());
        const auto requests = m_backend.requestsTo(kSubscribePath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].header("authorization"), m_backend.account().authData.toUtf8());
        QCOMPARE(requests[0].header("User-Agent"), QByteArray("Quolva"));
    }

    // Content with no server is a failure: the earlier list stays and TIME_SERVER is
    // not stamped, so the list is not taken as fresh and the next refresh tries again.
    void contentWithoutServerLeavesListAndStamp_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<SubscriptionLayers>("layers");
        QTest::newRow("no share link in it") << QStringLiteral("hello\nworld\n") << SubscriptionLayers{};
        QTest::newRow("empty body") << QString() << SubscriptionLayers{false, false, false, false};
        // The cipher is only looked for inside the invisible layer.
        QTest::newRow("cipher without the invisible layer")
            << sampleList(QStringLiteral("\n")) << SubscriptionLayers{false, true, true, false};
    }
    void contentWithoutServerLeavesListAndStamp() {
        QFETCH(QString, list);
        QFETCH(SubscriptionLayers, layers);
        storeEarlierList();
        const QString earlier = storedListText();
        m_backend.account().subscriptionList = list;
        m_backend.account().subscriptionLayers = layers;
        auto view = std::make_shared<RecordingView>();

        const SubscriptionFetchResult result =
            QCoro::waitFor(getServerFromURL(subscribeUrl(m_backend), view, view->statusRecorder()));

        QVERIFY(!result.ok());
        QCOMPARE(result.message, QStringLiteral("Update Server Failed"));
        QCOMPARE(readIntPref(prefs::kTimeServer), std::optional<qint64>(1234));
        QVERIFY(!isServerListFresh());
        QCOMPARE(storedListText(), earlier);
        QCOMPARE(view->events, QStringList());
    }

    void failedFetchMessages_data() {
        QTest::addColumn<int>("status"); // 0: the subscription route's own answer
        QTest::addColumn<bool>("wrongToken");
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("Invalid device or server error");
        const QString failed = QStringLiteral("Update Server Failed");
        QTest::newRow("403 while shown") << 403 << false << true << invalid;
        QTest::newRow("403 after the screen closed") << 403 << false << false << failed;
        QTest::newRow("wrong subscription token") << 0 << true << true << invalid;
        QTest::newRow("500") << 500 << false << true << failed;
        QTest::newRow("404") << 404 << false << true << failed;
    }
    void failedFetchMessages() {
        QFETCH(int, status);
        QFETCH(bool, wrongToken);
        QFETCH(bool, mounted);
        QFETCH(QString, message);
        storeEarlierList();
        const QString earlier = storedListText();
        if (status)
            m_backend.failWith(kSubscribePath, status, QStringLiteral("refused"));
        auto view = std::make_shared<RecordingView>();
        view->isMounted = mounted;
        const QString url = wrongToken ? m_backend.url(kSubscribePath) + QStringLiteral("?token=other")
                                       : subscribeUrl(m_backend);

        const SubscriptionFetchResult result =
            QCoro::waitFor(getServerFromURL(url, view, view->statusRecorder()));

        QVERIFY(!result.ok());
        QCOMPARE(result.message, message);
        QCOMPARE(readIntPref(prefs::kTimeServer), std::optional<qint64>(1234));
        QCOMPARE(storedListText(), earlier);
        QCOMPARE(view->events, QStringList());
    }

    // The token goes with the request, so only https is fetched: a plain-text server
    // that would answer with a good list never sees a byte.
    void urlsThatAreNotFetched_data() {
        QTest::addColumn<QString>("url"); // "@PLAIN@": the plain-text server
        QTest::newRow("nothing listens")
            << QStringLiteral("https://127.0.0.1:%1/sub").arg(unusedLoopbackPort());
        QTest::newRow("plain http") << QStringLiteral("@PLAIN@");
        QTest::newRow("local file") << QStringLiteral("file://") + m_dir.filePath(QStringLiteral("list.txt"));
        QTest::newRow("empty") << QString();
    }
    void urlsThatAreNotFetched() {
        QFETCH(QString, url);
        const QByteArray list = sampleList(QStringLiteral("\n")).toUtf8();
        QFile file(m_dir.filePath(QStringLiteral("list.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(list);
        file.close();
        QTcpServer plain;
        QVERIFY(plain.listen(QHostAddress::LocalHost, 0));
        QByteArray received;
        connect(&plain, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* socket = plain.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                received += socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(list.size()) +
                              "\r\nConnection: close\r\n\r\n" + list);
                socket->disconnectFromHost();
            });
        });
        url.replace(QStringLiteral("@PLAIN@"),
                    QStringLiteral("http://127.0.0.1:%1/sub").arg(plain.serverPort()));

        const SubscriptionFetchResult result = QCoro::waitFor(getServerFromURL(url));

        QVERIFY(!result.ok());
        QCOMPARE(result.message, QStringLiteral("Update Server Failed"));
        QCOMPARE(received, QByteArray());
        QCOMPARE(readIntPref(prefs::kTimeServer), std::nullopt);
        QCOMPARE(storedListText(), QString());
    }

    // Values being stored are stored regardless; only the screen is left alone.
    void closedScreenStillGetsTheList() {
        auto view = std::make_shared<RecordingView>();
        view->isMounted = false;
        const SubscriptionFetchResult result =
            QCoro::waitFor(getServerFromURL(subscribeUrl(m_backend), view));
        QVERIFY(result.ok());
        QCOMPARE(storedListText(), entriesText(expectedEntries()));
        QVERIFY(readIntPref(prefs::kTimeServer));
        QCOMPARE(view->events, QStringList());
    }

    void updateFromStoredSubscription_data() {
        QTest::addColumn<QString>("info"); // a null text: no SUBSCRIBE_INFO entry
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<QString>("message");
        const QString notFound = QStringLiteral("Update Server Failed: URL not found");
        QTest::newRow("subscribe_url stored") << QStringLiteral("{\"subscribe_url\":\"@URL@\"}") << true
                                              << QStringLiteral("Update Server Successfully !!");
        QTest::newRow("no subscription info") << QString() << true << notFound;
        QTest::newRow("info is not JSON") << QStringLiteral("{oops") << true << notFound;
        QTest::newRow("info is a list") << QStringLiteral("[\"@URL@\"]") << true << notFound;
        QTest::newRow("url is a number") << QStringLiteral("{\"subscribe_url\":42}") << true << notFound;
        QTest::newRow("url is blank") << QStringLiteral("{\"subscribe_url\":\" \\n \"}") << true << notFound;
        QTest::newRow("no url, screen closed")
            << QStringLiteral("{\"plan\":null}") << false
            << QStringLiteral("Update Server Failed: Context is unmounted");
    }
    void updateFromStoredSubscription() {
        QFETCH(QString, info);
        QFETCH(bool, mounted);
        QFETCH(QString, message);
        if (!info.isNull()) {
            info.replace(QStringLiteral("@URL@"), subscribeUrl(m_backend));
            QVERIFY(QCoro::waitFor(saveSubscribeInfo(info)));
        }
        auto view = std::make_shared<RecordingView>();
        view->isMounted = mounted;

        const SubscriptionFetchResult result = QCoro::waitFor(updateServersFromSubscription(view));

        QCOMPARE(result.message, message);
        const bool fetched = result.ok();
        QCOMPARE(m_backend.requestsTo(kSubscribePath).size(), fetched ? 1 : 0);
        QCOMPARE(storedListText(), fetched ? entriesText(expectedEntries()) : QString());
    }
};

QTEST_GUILESS_MAIN(SubscriptionFetchTest)
#include "tst_subscription_fetch.moc"
