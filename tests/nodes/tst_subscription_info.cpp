// The account's subscription info against the fake backend: which subscription is
// asked for, what is stored under SUBSCRIBE_INFO, and the order of status lines,
// toasts and callbacks on every path.

#include "FakeBackend.h"
#include "ServerList.h"
#include "SubscriptionInfoService.h"
#include "SubscriptionTestViews.h"
#include "support/BackendStore.h"

#include <ApiErrorMessages.h>
#include <PreferenceKeys.h>
#include <PreferenceStore.h>
#include <Preferences.h>
#include <QCoroTask>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

using namespace quolva;
using namespace quolva::test;
using json = nlohmann::ordered_json;

namespace {

const QString kUserInfo = QString::fromLatin1(api::kUserInfo);
const QString kGetSubscribe = QString::fromLatin1(api::kGetSubscribe);

const QString kGetting = QStringLiteral("status:Getting Server...");
const QString kOver = QStringLiteral("status:-");
const QString kDone = QStringLiteral("done");

} // namespace

class SubscriptionInfoTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    FakeBackend m_backend;
    int m_storeCount = 0;

    // A subscription answer's data with a plan, whose servers come from the fake backend.
    json subscriptionData(const json& expiredAt) const {
        return json{
            {"plan_id", 15},
            {"expired_at", expiredAt},
            {"u", 1},
            {"d", 2},
            {"transfer_enable", 0},
            {"plan", {{"id", 15}, {"name", "Premium"}}},
            {"subscribe_url", subscribeUrl(m_backend).toStdString()},
            {"subscription_id", 1},
        };
    }

    // Runs the step with callbacks and a view that all record into the view's list.
    bool run(const std::shared_ptr<RecordingView>& view) {
        SubscriptionInfoCallbacks callbacks;
        callbacks.onStatus = view->statusRecorder();
        callbacks.onDone = [view] { view->events << kDone; };
        callbacks.onSessionExpired = [view] { view->events << QStringLiteral("sessionExpired"); };
        return QCoro::waitFor(fetchUserSubscription(defaultEndpoints(), view, callbacks));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(startBackendAsDeployment(m_dir, m_backend)); }

    void init() {
        QVERIFY(!openStoreWithToken(m_dir, m_storeCount, m_backend).isEmpty());
        clearServerListCache();
        m_backend.clearSwitches();
        m_backend.clearRequests();
    }

    void activeSubscriptionStoredWithTimeAndServers() {
        auto view = std::make_shared<RecordingView>();
        const qint64 before = nowMs();
        QVERIFY(run(view));
        const qint64 after = nowMs();

        // One empty status from the server list refresh, one when the step is over.
        QCOMPARE(view->events, QStringList({kGetting, QStringLiteral("refreshed"), kOver, kOver, kDone}));
        const auto requests = m_backend.requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].path, kUserInfo);
        QCOMPARE(requests[1].path, kGetSubscribe);
        QCOMPARE(requests[1].queryValue(QStringLiteral("subscription_id")), std::optional<QString>("1"));
        QCOMPARE(requests[2].path, kSubscribePath);

        // Stored as received, member order kept, with the time added last.
        const auto info = storedSubscribeInfo();
        QVERIFY(info && info->is_object());
        QCOMPARE(info->begin().key(), std::string("plan_id"));
        QCOMPARE(std::prev(info->end()).key(), std::string("time"));
        const qint64 time = (*info)["time"].get<qint64>();
        QVERIFY(time >= before && time <= after);
        QCOMPARE((*info)["plan"]["name"].get<std::string>(), std::string("Premium"));
        QVERIFY(info->contains("reset_day") && (*info)["reset_day"].is_null());

        clearServerListCache();
        QCOMPARE(loadServerList().size(), 2);
        QVERIFY(readIntPref(prefs::kTimeServer));
    }

    void subscriptionIdSource_data() {
        QTest::addColumn<QString>("activeSubId"); // null: no entry
        QTest::addColumn<int>("userInfo");        // 0: the default answer, else a failing status
        QTest::addColumn<bool>("infoHasId");
        QTest::addColumn<bool>("asksUserInfo");
        QTest::addColumn<QString>("sentId"); // null: no subscription_id parameter
        QTest::newRow("stored id") << QStringLiteral("42") << 0 << true << false << QStringLiteral("42");
        QTest::newRow("no stored id") << QString() << 0 << true << true << QStringLiteral("1");
        QTest::newRow("stored id holds letters")
            << QStringLiteral("abc") << 0 << true << true << QStringLiteral("1");
        QTest::newRow("stored id with trailing letters")
            << QStringLiteral("7x") << 0 << true << true << QStringLiteral("1");
        QTest::newRow("stored id empty") << QStringLiteral("") << 0 << true << true << QStringLiteral("1");
        QTest::newRow("user info fails") << QStringLiteral("abc") << 500 << true << true << QString();
        QTest::newRow("user info without an id") << QString() << 0 << false << true << QString();
    }
    void subscriptionIdSource() {
        QFETCH(QString, activeSubId);
        QFETCH(int, userInfo);
        QFETCH(bool, infoHasId);
        QFETCH(bool, asksUserInfo);
        QFETCH(QString, sentId);
        if (!activeSubId.isNull())
            QVERIFY(QCoro::waitFor(setEncryptedString(prefs::kActiveSubId, activeSubId)));
        if (userInfo)
            m_backend.failWith(kUserInfo, userInfo, QStringLiteral("broken"));
        else if (!infoHasId)
            m_backend.setAnswer(kUserInfo, FakeAnswer::json({{"data", {{"email", "user@example.com"}}}}));

        auto view = std::make_shared<RecordingView>();
        QVERIFY(run(view));

        QCOMPARE(m_backend.requestsTo(kUserInfo).size(), asksUserInfo ? 1 : 0);
        const auto asked = m_backend.requestsTo(kGetSubscribe);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].queryValue(QStringLiteral("subscription_id")),
                 sentId.isNull() ? std::nullopt : std::optional<QString>(sentId));
        QCOMPARE(view->events.last(), kDone);
    }

    // No data object with a plan: only the time is stored and no servers are fetched.
    void answerWithoutPlanStoresOnlyTheTime_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("data is an empty list") << QByteArray(R"({"data":[]})");
        QTest::newRow("data without plan") << QByteArray(R"({"data":{"u":1,"subscribe_url":"x"}})");
        QTest::newRow("data is null") << QByteArray(R"({"data":null})");
        QTest::newRow("no data") << QByteArray(R"({"message":"ok"})");
        QTest::newRow("body is a list") << QByteArray(R"([1,2])");
        QTest::newRow("body is text") << QByteArray(R"("hello")");
    }
    void answerWithoutPlanStoresOnlyTheTime() {
        QFETCH(QByteArray, body);
        QVERIFY(QCoro::waitFor(saveSubscribeInfo(QStringLiteral(R"({"plan":{"name":"Old"}})"))));
        m_backend.setAnswer(kGetSubscribe, FakeAnswer::text(body, "application/json"));
        auto view = std::make_shared<RecordingView>();
        const qint64 before = nowMs();

        QVERIFY(run(view));

        QCOMPARE(view->events, QStringList({kOver, kDone}));
        const auto info = storedSubscribeInfo();
        QVERIFY(info && info->is_object());
        QCOMPARE(info->size(), std::size_t(1));
        QVERIFY((*info)["time"].get<qint64>() >= before);
        QCOMPARE(m_backend.requestsTo(kSubscribePath).size(), 0);
    }

    void nullPlanReportsNoDataAndFetchesNoServers() {
        json data = subscriptionData(nullptr);
        data["plan"] = nullptr;
        m_backend.setAnswer(kGetSubscribe, FakeAnswer::json({{"data", data}}));
        auto view = std::make_shared<RecordingView>();

        QVERIFY(run(view));

        QCOMPARE(view->events,
                 QStringList({QStringLiteral("status:No Data - No Server Available, Login Account First !!"),
                              kDone}));
        QCOMPARE(m_backend.requestsTo(kSubscribePath).size(), 0);
        const auto info = storedSubscribeInfo();
        QVERIFY(info && info->contains("plan") && (*info)["plan"].is_null() && info->contains("time"));
    }

    void expiredPlanWarnsAndStillRefreshes_data() {
        QTest::addColumn<int>("expiresIn"); // seconds from now
        QTest::addColumn<bool>("lifetime"); // expired_at null
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<bool>("warned");
        QTest::newRow("one second ago") << -1 << false << true << true;
        QTest::newRow("one second ago, screen closed") << -1 << false << false << false;
        QTest::newRow("in a minute") << 60 << false << true << false;
        QTest::newRow("lifetime plan") << 0 << true << true << false;
    }
    void expiredPlanWarnsAndStillRefreshes() {
        QFETCH(int, expiresIn);
        QFETCH(bool, lifetime);
        QFETCH(bool, mounted);
        QFETCH(bool, warned);
        const json expiredAt = lifetime ? json() : json(QDateTime::currentSecsSinceEpoch() + expiresIn);
        m_backend.setAnswer(kGetSubscribe, FakeAnswer::json({{"data", subscriptionData(expiredAt)}}));
        auto view = std::make_shared<RecordingView>();
        view->isMounted = mounted;

        QVERIFY(run(view));

        QStringList expected;
        if (expiresIn < 0) {
            if (warned)
                expected << QStringLiteral(
                    "toast:info:Expired - No Subscription Packs, Please Order First !!");
            expected << QStringLiteral("status:Account is expired");
        }
        expected << kGetting;
        if (mounted)
            expected << QStringLiteral("refreshed");
        expected << kOver << kOver << kDone;
        QCOMPARE(view->events, expected);
        QCOMPARE(m_backend.requestsTo(kSubscribePath).size(), 1);
        clearServerListCache();
        QCOMPARE(loadServerList().size(), 2);
    }

    void emptyAnswerEndsWithoutDone() {
        QVERIFY(QCoro::waitFor(saveSubscribeInfo(QStringLiteral(R"({"plan":{"name":"Old"}})"))));
        m_backend.answerEmpty(kGetSubscribe);
        auto view = std::make_shared<RecordingView>();

        QVERIFY(!run(view));

        QCOMPARE(view->events, QStringList({QStringLiteral("status:Value result is null")}));
        QCOMPARE(readEncryptedString(prefs::kSubscribeInfo),
                 std::optional<QString>(R"({"plan":{"name":"Old"}})"));
    }

    void failedRequest_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("signedOut"); // no token: the backend's own refusal
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("sessionExpired");
        QTest::newRow("403") << 403 << false << QStringLiteral("Forbidden here") << true;
        QTest::newRow("signed out") << 403 << true << QStringLiteral("Not logged in or session expired")
                                    << true;
        QTest::newRow("500") << 500 << false << QStringLiteral("Server broke") << false;
        QTest::newRow("401") << 401 << false << QStringLiteral("Unauthenticated") << false;
    }
    void failedRequest() {
        QFETCH(int, status);
        QFETCH(bool, signedOut);
        QFETCH(QString, detail);
        QFETCH(bool, sessionExpired);
        QVERIFY(QCoro::waitFor(saveSubscribeInfo(QStringLiteral(R"({"plan":{"name":"Old"}})"))));
        if (signedOut)
            QVERIFY(QCoro::waitFor(PreferenceStore::instance()->remove(prefs::kAuthData)));
        else
            m_backend.failWith(kGetSubscribe, status, detail);
        auto view = std::make_shared<RecordingView>();

        QVERIFY(!run(view));

        QStringList expected;
        if (sessionExpired)
            expected << QStringLiteral("sessionExpired");
        expected << QStringLiteral("status:") + withServerDetail(*statusCodeMessage(status), detail) << kDone;
        QCOMPARE(view->events, expected);
        QCOMPARE(readEncryptedString(prefs::kSubscribeInfo),
                 std::optional<QString>(R"({"plan":{"name":"Old"}})"));
        QCOMPARE(m_backend.requestsTo(kSubscribePath).size(), 0);
    }

    void overDeepAnswerIsBadData() {
        QVERIFY(QCoro::waitFor(saveSubscribeInfo(QStringLiteral(R"({"plan":{"name":"Old"}})"))));
        m_backend.setAnswer(kGetSubscribe, FakeAnswer::deeplyNested(100000));
        auto view = std::make_shared<RecordingView>();

        QVERIFY(!run(view));

        const QString badData = apiErrorMessage(ApiError::other(ApiErrorCause::format, QString()));
        QVERIFY2(view->events.contains(QStringLiteral("status:") + badData),
                 qPrintable(view->events.join(u'|')));
        QCOMPARE(readEncryptedString(prefs::kSubscribeInfo),
                 std::optional<QString>(R"({"plan":{"name":"Old"}})"));
        QCOMPARE(m_backend.requestsTo(kSubscribePath).size(), 0);
    }

    void subscriptionOnAnotherHostGetsNoSessionToken() {
        FakeBackend elsewhere;
        QVERIFY(elsewhere.start());
        m_backend.account().subscriptionOrigin = elsewhere.baseUrl();
        auto view = std::make_shared<RecordingView>();

        const bool ran = run(view);
        m_backend.account().subscriptionOrigin.clear();

        QVERIFY(ran);
        const auto fetched = elsewhere.requestsTo(kSubscribePath);
        QCOMPARE(fetched.size(), 1);
        QCOMPARE(fetched[0].queryValue(QStringLiteral("token")),
                 std::optional<QString>(m_backend.account().subscriptionToken));
        QCOMPARE(fetched[0].queryValue(QStringLiteral("auth_data")), std::nullopt);
        QVERIFY(!fetched[0].hasHeader("authorization"));
        clearServerListCache();
        QCOMPARE(loadServerList().size(), 2);
    }

    // A server list that cannot be fetched does not fail the step.
    void serverListFailureKeepsTheStepGoing() {
        m_backend.failWith(kSubscribePath, 403);
        auto view = std::make_shared<RecordingView>();

        QVERIFY(run(view));

        QCOMPARE(view->events, QStringList({kGetting, kOver, kDone}));
        QVERIFY(storedSubscribeInfo());
        QCOMPARE(readIntPref(prefs::kTimeServer), std::nullopt);
    }

    void worksWithoutViewOrCallbacks() {
        QVERIFY(QCoro::waitFor(fetchUserSubscription(defaultEndpoints())));
        clearServerListCache();
        QCOMPARE(loadServerList().size(), 2);
    }
};

QTEST_GUILESS_MAIN(SubscriptionInfoTest)
#include "tst_subscription_info.moc"
