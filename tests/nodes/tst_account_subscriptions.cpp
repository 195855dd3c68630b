// Loading the account's subscriptions and switching to another one, against the
// fake backend: what the sheet is told, in which order, and what is stored.

#include "AccountSubscriptions.h"
#include "FakeBackend.h"
#include "SubscriptionTestViews.h"
#include "support/BackendStore.h"

#include <ApiErrorMessages.h>
#include <BackendEndpoints.h>
#include <PreferenceKeys.h>
#include <PreferenceStore.h>
#include <Preferences.h>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quolva;
using namespace quolva::test;
using json = nlohmann::ordered_json;

namespace {

const QString kList = QString::fromLatin1(api::kSubscriptionFetch);
const QString kGetSubscribe = QString::fromLatin1(api::kGetSubscribe);
const QString kOldInfo = QStringLiteral(R"({"subscription_id":1,"plan":{"name":"Premium"}})");

const QString kBusyOn = QStringLiteral("busy:on");
const QString kBusyOff = QStringLiteral("busy:off");
const QString kFailed = QStringLiteral("Failed to switch plan");

} // namespace

class AccountSubscriptionsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    FakeBackend m_backend;
    int m_storeCount = 0;
    QString m_storePath;

    // Makes every store write fail from now on, for anyone, root included: the store's
    // file becomes a folder. The file is kept aside for unblockStore().
    void blockStore() {
        if (!QFile::rename(m_storePath, m_storePath + QStringLiteral(".aside")) || !QDir().mkdir(m_storePath))
            qFatal("cannot block the preference store");
    }
    void unblockStore() {
        QDir().rmdir(m_storePath);
        QFile::rename(m_storePath + QStringLiteral(".aside"), m_storePath);
    }

    // Runs the hook when a request for the path arrives, before its answer reaches the client.
    QMetaObject::Connection onRequest(const QString& path, std::function<void()> hook) {
        return connect(&m_backend, &FakeBackend::requestReceived, this,
                       [path, hook](const RecordedRequest& request) {
                           if (request.path == path)
                               hook();
                       });
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(startBackendAsDeployment(m_dir, m_backend)); }

    // Each case starts from a store that holds the token and subscription 1 as active.
    void init() {
        m_storePath = openStoreWithToken(m_dir, m_storeCount, m_backend);
        QVERIFY(!m_storePath.isEmpty());
        QVERIFY(QCoro::waitFor(saveSubscribeInfo(kOldInfo)));
        QVERIFY(QCoro::waitFor(setEncryptedString(prefs::kActiveSubId, QStringLiteral("1"))));
        m_backend.clearSwitches();
        m_backend.clearRequests();
    }

    void listReplacesTheSubscriptions() {
        auto sheet = std::make_shared<RecordingSheet>();
        QCoro::waitFor(fetchSubscriptionList(sheet));
        QCOMPARE(sheet->events, QStringList({QStringLiteral("loading:on"), QStringLiteral("subscriptions:2"),
                                             QStringLiteral("loading:off")}));
        QCOMPARE(sheet->subscriptions[0]["id"].get<int>(), 1);
        QCOMPARE(sheet->subscriptions[1]["id"].get<int>(), 2);
        QVERIFY(!sheet->loading);
    }

    void listAnswerWithoutAList_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("between"); // events between loading on and off
        const QStringList none;
        QTest::newRow("empty list") << 200 << QByteArray(R"({"data":[]})")
                                    << QStringList({QStringLiteral("subscriptions:0")});
        QTest::newRow("no data") << 200 << QByteArray(R"({"message":"ok"})") << none;
        QTest::newRow("data is null") << 200 << QByteArray(R"({"data":null})") << none;
        QTest::newRow("data is an object") << 200 << QByteArray(R"({"data":{"id":1}})") << none;
        QTest::newRow("empty answer") << 200 << QByteArray() << none;
        QTest::newRow("500") << 500 << QByteArray(R"({"message":"Server broke"})")
                             << QStringList({QStringLiteral("toast:err:") +
                                             withServerDetail(*statusCodeMessage(500),
                                                              QStringLiteral("Server broke"))});
    }
    void listAnswerWithoutAList() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, between);
        m_backend.setAnswer(kList, FakeAnswer::text(body, "application/json", status));
        auto sheet = std::make_shared<RecordingSheet>();
        sheet->subscriptions = json::array({{{"id", 9}}});

        QCoro::waitFor(fetchSubscriptionList(sheet));

        QCOMPARE(sheet->events,
                 QStringList() << QStringLiteral("loading:on") << between << QStringLiteral("loading:off"));
        if (between.isEmpty())
            QCOMPARE(sheet->subscriptions.size(), std::size_t(1));
    }

    void listAfterTheSheetClosed() {
        auto sheet = std::make_shared<RecordingSheet>();
        m_backend.failWith(kList, 500, QStringLiteral("Server broke"));
        const auto closeOnRequest = onRequest(kList, [sheet] { sheet->isMounted = false; });

        QCoro::waitFor(fetchSubscriptionList(sheet));
        disconnect(closeOnRequest);

        QCOMPARE(sheet->events, QStringList({QStringLiteral("loading:on")}));
    }

    void switchStoresTheSubscription_data() {
        QTest::addColumn<int>("id");
        QTest::newRow("id 2") << 2;
        QTest::newRow("id 42") << 42;
    }
    void switchStoresTheSubscription() {
        QFETCH(int, id);
        auto sheet = std::make_shared<RecordingSheet>();
        const qint64 before = nowMs();

        QVERIFY(QCoro::waitFor(switchSubscription(sheet, id)));
        const qint64 after = nowMs();

        QCOMPARE(sheet->events,
                 QStringList({kBusyOn, QStringLiteral("toast:info:Plan switched successfully!"),
                              QStringLiteral("switched"), QStringLiteral("close:true"), kBusyOff}));
        const auto asked = m_backend.requestsTo(kGetSubscribe);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].queryValue(QStringLiteral("subscription_id")),
                 std::optional<QString>(QString::number(id)));
        QCOMPARE(readEncryptedString(prefs::kActiveSubId), std::optional<QString>(QString::number(id)));
        const auto info = storedSubscribeInfo();
        QVERIFY(info && info->is_object());
        QCOMPARE(std::prev(info->end()).key(), std::string("time"));
        const qint64 time = (*info)["time"].get<qint64>();
        QVERIFY(time >= before && time <= after);
        // The fake backend answers with subscription 2 for id 2 and subscription 1 otherwise.
        QCOMPARE((*info)["subscription_id"].get<int>(), id == 2 ? 2 : 1);

        // What was stored is on disk, not only in memory.
        QVERIFY(QCoro::waitFor(reloadPreferences()));
        QCOMPARE(readEncryptedString(prefs::kActiveSubId), std::optional<QString>(QString::number(id)));
    }

    void secondTapWhileBusyDoesNothing() {
        auto sheet = std::make_shared<RecordingSheet>();
        auto first = switchSubscription(sheet, 2);
        auto second = switchSubscription(sheet, 1);
        QVERIFY(!QCoro::waitFor(std::move(second)));
        QVERIFY(QCoro::waitFor(std::move(first)));
        QCOMPARE(m_backend.requestsTo(kGetSubscribe).size(), 1);
        QCOMPARE(readEncryptedString(prefs::kActiveSubId), std::optional<QString>("2"));
        QCOMPARE(sheet->events.count(kBusyOn), 1);
    }

    void switchWithoutDataStoresNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("toasts");
        const QString failed = QStringLiteral("toast:info:") + kFailed;
        QTest::newRow("401") << 401 << QByteArray(R"({"message":"Unauthenticated"})")
                             << QStringList({QStringLiteral("toast:err:") +
                                                 withServerDetail(*statusCodeMessage(401),
                                                                  QStringLiteral("Unauthenticated")),
                                             failed});
        QTest::newRow("data is null") << 200 << QByteArray(R"({"data":null})") << QStringList({failed});
        QTest::newRow("data is a list") << 200 << QByteArray(R"({"data":[1]})") << QStringList({failed});
        QTest::newRow("no data") << 200 << QByteArray(R"({"message":"ok"})") << QStringList({failed});
        QTest::newRow("empty answer") << 200 << QByteArray() << QStringList({failed});
    }
    void switchWithoutDataStoresNothing() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, toasts);
        m_backend.setAnswer(kGetSubscribe, FakeAnswer::text(body, "application/json", status));
        auto sheet = std::make_shared<RecordingSheet>();

        QVERIFY(!QCoro::waitFor(switchSubscription(sheet, 2)));

        QCOMPARE(sheet->events, QStringList() << kBusyOn << toasts << kBusyOff);
        QCOMPARE(readEncryptedString(prefs::kSubscribeInfo), std::optional<QString>(kOldInfo));
        QCOMPARE(readEncryptedString(prefs::kActiveSubId), std::optional<QString>("1"));
    }

    // A write that fails is a failed switch: both entries stay as they were, so the
    // info and the id never name different subscriptions.
    void failedWriteIsReportedAndUndone() {
        const auto block = onRequest(kGetSubscribe, [this] { blockStore(); });
        auto sheet = std::make_shared<RecordingSheet>();

        const bool switched = QCoro::waitFor(switchSubscription(sheet, 2));
        disconnect(block);
        unblockStore();

        QVERIFY(!switched);
        QCOMPARE(sheet->events, QStringList({kBusyOn, QStringLiteral("toast:err:") + kFailed, kBusyOff}));
        QCOMPARE(readEncryptedString(prefs::kSubscribeInfo), std::optional<QString>(kOldInfo));
        QCOMPARE(readEncryptedString(prefs::kActiveSubId), std::optional<QString>("1"));
        QVERIFY(QCoro::waitFor(reloadPreferences()));
        QCOMPARE(readEncryptedString(prefs::kSubscribeInfo), std::optional<QString>(kOldInfo));
        QCOMPARE(readEncryptedString(prefs::kActiveSubId), std::optional<QString>("1"));
    }

    // Values being stored are stored regardless; the closed sheet is left alone.
    void switchAfterTheSheetClosed() {
        auto sheet = std::make_shared<RecordingSheet>();
        const auto closeOnRequest = onRequest(kGetSubscribe, [sheet] { sheet->isMounted = false; });

        QVERIFY(QCoro::waitFor(switchSubscription(sheet, 2)));
        disconnect(closeOnRequest);

        QCOMPARE(sheet->events, QStringList({kBusyOn}));
        QCOMPARE(readEncryptedString(prefs::kActiveSubId), std::optional<QString>("2"));
        QCOMPARE((*storedSubscribeInfo())["subscription_id"].get<int>(), 2);
    }
};

QTEST_GUILESS_MAIN(AccountSubscriptionsTest)
#include "tst_account_subscriptions.moc"
