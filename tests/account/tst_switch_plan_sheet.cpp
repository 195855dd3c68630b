// The switch-subscription sheet as real QML against the fake HTTPS backend: the row
// texts from every shape of a subscription, which row is active, the list's
// loading and empty states, and a switch (one at a time, every other row spinning)
// that stores the new subscription, redraws the opener and closes the sheet.

#include "AppStrings.h"
#include "PlanSheetFixture.h"
#include "Preferences.h"
#include "SubscriptionInfoService.h"
#include "SwitchPlanModel.h"
#include "SwitchPlanRows.h"

#include <QDateTime>
#include <QJSEngine>
#include <QQmlEngine>

using namespace quolva;
using namespace quolva::test;
using namespace quolva::testing;
using json = nlohmann::ordered_json;

namespace {

// Both paths come from the client's own endpoint constants, so the faked answers and the request
// lookups below stay on the address the client really calls.
QString subscriptionListPath() {
    return QString::fromLatin1(api::kSubscriptionFetch);
}
QString getSubscribePath() {
    return QString::fromLatin1(api::kGetSubscribe);
}

// The plan's limit (3) differs from the subscription's own (5), so a row that shows 5 proves the
// subscription's value wins. The expiry falls on midnight UTC, so the day a row shows depends on
// the local time zone.
json subscription(int id, int planId, const char* name) {
    return {{"id", id},
            {"plan_id", planId},
            {"plan", {{"name", name}, {"device_limit", 3}}},
            {"transfer_enable", 107374182400LL},
            {"device_limit", 5},
            {"expired_at", 1798675200}};
}

// Converts in the machine's local time zone; a fixed date text would fail in some zones.
QString localDate(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// Qt Test runs the private slots in order, with init() before each test and each data row. The
// backend and the preference store are shared by all of them, so a test may rely only on what
// init() restores.
class TestSwitchPlanSheet : public QObject {
    Q_OBJECT

private:
    FakeBackend m_backend;

    // Takes the text out of the JSON before the first co_await, so the referenced object is not
    // read again once the coroutine has suspended.
    static QCoro::Task<bool> storeInfo(const json& info) {
        const QString text = QString::fromStdString(info.dump());
        const bool stored = co_await saveSubscribeInfo(text);
        co_return stored;
    }

    // For tests that don't need the sheet's closing value. Returns null when the sheet item is not
    // found or its "model" property holds something other than a SwitchPlanModel.
    SwitchPlanModel* openSheet(AuthUi& ui, const QVariantMap& properties = {}) {
        Navigator::instance()->openSheet(kSwitchSheet, properties);
        waitSheetShown(ui, QStringLiteral("switchPlan-sheet"));
        QQuickItem* sheet = ui.item(QStringLiteral("switchPlan-sheet"));
        return sheet ? qobject_cast<SwitchPlanModel*>(sheet->property("model").value<QObject*>()) : nullptr;
    }

private Q_SLOTS:
    // The auth data is written once for the whole run. init() does not write it again, so a test
    // that removed it would leave the later ones without it.
    void initTestCase() {
        AuthUi::setUpProgram(m_backend);
        QVERIFY(QCoro::waitFor(
            setEncryptedString(QString::fromLatin1(prefs::kAuthData), m_backend.account().authData)));
    }

    // Start state for each test: subscription 1 on plan 15 is the stored one, which is why row 0
    // is active in the sheet tests. Clearing the recorded requests lets a test expect an exact
    // count.
    void init() {
        m_backend.clearRequests();
        m_backend.clearSwitches();
        QVERIFY(QCoro::waitFor(storeInfo({{"subscription_id", 1}, {"plan_id", 15}})));
        // A switch writes this key. Left in place, it would carry one test's choice into the next,
        // and the failure test's check that nothing was stored would find an old value.
        QVERIFY(
            QCoro::waitFor(PreferenceStore::instance()->remove(QString::fromLatin1(prefs::kActiveSubId))));
    }

    void rowTexts_data() {
        QTest::addColumn<QByteArray>("subscription");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("devices");
        QTest::addColumn<QString>("expiry");
        const QString lifetime = AppStrings().switchPlanLifetime();
        // 1610612736 / 1073741824 = 1.5, which must round up; truncation would show 1. Dividing by
        // a billion would also end at 2, so the unit itself is settled by the 100 GB row text
        // further down.
        QTest::newRow("1.5 GiB rounds to 2 GB")
            << QByteArray(
                   R"({"plan": {"name": "Premium"}, "transfer_enable": 1610612736, "device_limit": 4})")
            << "Premium"
            << "2"
            << "4" << lifetime;
        // A zero allowance is shown as 0, while a device limit missing from both the subscription
        // and its plan reads as "Unlimited".
        QTest::newRow("no allowance is 0 GB")
            << QByteArray(R"({"plan": {"name": "Basic"}, "transfer_enable": 0})") << "Basic"
            << "0"
            << "Unlimited" << lifetime;
        QTest::newRow("absent allowance is 0 GB") << QByteArray(R"({"plan": {"name": "Basic"}})") << "Basic"
                                                  << "0"
                                                  << "Unlimited" << lifetime;
        // A null limit counts as absent, so the lookup goes on to the plan's 6.
        QTest::newRow("the plan's device limit when the subscription has none")
            << QByteArray(R"({"plan": {"name": "Family", "device_limit": 6}, "device_limit": null})")
            << "Family"
            << "0"
            << "6" << lifetime;
        // The plan is null here, an empty object in the next row and missing in the last one; each
        // must give the fallback name.
        QTest::newRow("expiry in seconds")
            << QByteArray(R"({"plan": null, "expired_at": 1798675200})") << "Unknown Plan"
            << "0"
            << "Unlimited" << localDate(1798675200);
        QTest::newRow("expiry as the text of a number")
            << QByteArray(R"({"plan": {}, "expired_at": "1772323200"})") << "Unknown Plan"
            << "0"
            << "Unlimited" << localDate(1772323200);
        // An unreadable expiry is not the same as none: "soon" becomes 0 and is shown as the local
        // date of second 0, not as lifetime. The name 7 is not a string, so it gives the fallback
        // name too.
        QTest::newRow("expiry that is no number counts as 0")
            << QByteArray(R"({"plan": {"name": 7}, "expired_at": "soon"})") << "Unknown Plan"
            << "0"
            << "Unlimited" << localDate(0);
        QTest::newRow("a null expiry is none") << QByteArray(R"({"expired_at": null})") << "Unknown Plan"
                                               << "0"
                                               << "Unlimited" << lifetime;
    }
    void rowTexts() {
        QFETCH(QByteArray, subscription);
        QFETCH(QString, name);
        QFETCH(QString, data);
        QFETCH(QString, devices);
        QFETCH(QString, expiry);
        // The second argument is a default-built active subscription, and none of the test objects
        // has an id or a plan_id. The last check therefore proves that two absent ids do not count
        // as a match.
        const SwitchPlanRow row = switchPlanRow(json::parse(subscription.toStdString()), {});
        QCOMPARE(row.name, name);
        QCOMPARE(row.dataText, data);
        QCOMPARE(row.devicesText, devices);
        QCOMPARE(row.expiryText, expiry);
        QVERIFY(!row.active);
    }

    // The flags stand for subscriptions 1, 2 and 3, which are on plans 15, 3 and 15.
    void theActiveRow_data() {
        QTest::addColumn<QByteArray>("info"); // SUBSCRIBE_INFO's text
        QTest::addColumn<QList<bool>>("active");
        const QList<bool> none{false, false, false};
        // The two ids disagree on purpose: matching by plan 15 would mark the first and third
        // rows, so only the second being active shows that the subscription id has priority.
        QTest::newRow("by subscription id")
            << QByteArray(R"({"subscription_id": 2, "plan_id": 15})") << QList<bool>{false, true, false};
        QTest::newRow("by plan id without a subscription id: both rows of that plan")
            << QByteArray(R"({"plan_id": 15})") << QList<bool>{true, false, true};
        QTest::newRow("a subscription id of another type falls back to the plan id")
            << QByteArray(R"({"subscription_id": "2", "plan_id": 3})") << QList<bool>{false, true, false};
        QTest::newRow("no stored info") << QByteArray() << none;
        QTest::newRow("info that is no JSON") << QByteArray("{not json") << none;
        QTest::newRow("neither id") << QByteArray(R"({"time": 1})") << none;
    }
    void theActiveRow() {
        QFETCH(QByteArray, info);
        QFETCH(QList<bool>, active);
        // Only the null QByteArray of the "no stored info" row becomes nullopt. The broken JSON is
        // passed on as text and must be coped with there.
        const ActiveSubscription stored = activeSubscriptionOf(
            info.isNull() ? std::nullopt : std::optional<QString>(QString::fromUtf8(info)));
        const json rows[] = {subscription(1, 15, "A"), subscription(2, 3, "B"), subscription(3, 15, "C")};
        QList<bool> shown;
        for (const json& row : rows)
            shown.append(switchPlanRow(row, stored).active);
        QCOMPARE(shown, active);
    }

    void theListLoadsThenShowsOrSaysNoPlans_data() {
        QTest::addColumn<int>("answer"); // 0: two subscriptions, 1: empty list, 2: failure, 3: no data
        QTest::addColumn<int>("rows");
        QTest::newRow("two subscriptions") << 0 << 2;
        QTest::newRow("an empty list") << 1 << 0;
        QTest::newRow("a failed request") << 2 << 0;
        QTest::newRow("an answer without data") << 3 << 0;
    }
    void theListLoadsThenShowsOrSaysNoPlans() {
        QFETCH(int, answer);
        QFETCH(int, rows);
        // The last branch is only a placeholder: for answer 0 this reply is never sent, and the
        // real list is built further down.
        FakeAnswer reply = answer == 1   ? FakeAnswer::json({{"data", json::array()}})
                           : answer == 2 ? FakeAnswer::error(500, QStringLiteral("Backend down"))
                           : answer == 3 ? FakeAnswer::json({{"message", "ok"}})
                                         : FakeAnswer{};
        if (answer != 0) {
            // The delay keeps the request open while the loading state is checked; an immediate
            // answer could end it before the sheet is even shown.
            reply.delayMs = 300;
            m_backend.setAnswer(subscriptionListPath(), reply);
        } else {
            // The lambda is called on the spot, so its reference captures are not used after this
            // statement.
            m_backend.setAnswer(subscriptionListPath(), [&] {
                FakeAnswer list = FakeAnswer::json(
                    {{"data", json::array({subscription(1, 15, "Premium"), subscription(2, 3, "Basic")})}});
                list.delayMs = 300;
                return list;
            }());
        }
        // Created before the sheet opens, so that a toast raised by the list request is recorded.
        ToastLog toasts;
        AuthUi ui;
        SwitchPlanModel* model = openSheet(ui);
        QVERIFY(model);
        QVERIFY(model->loading());
        QVERIFY(ui.shown(QStringLiteral("switchPlan-loading")));
        // The row count may be read only after loading ends. In the cases that expect 0 rows, an
        // earlier look would pass without any answer having arrived.
        QTRY_VERIFY(!model->loading());
        QCOMPARE(model->rows().size(), rows);
        // A failed request and an answer without data look the same as an empty list here; the
        // failure differs only by its toast.
        QCOMPARE(ui.shown(QStringLiteral("switchPlan-empty")), rows == 0);
        // Checked in the two-row case as well, so the item must exist and carry its text even
        // while hidden.
        QCOMPARE(ui.textOf(QStringLiteral("switchPlan-empty")), AppStrings().switchPlanNoPlans());
        if (answer == 2)
            QVERIFY2(toasts.lastText().contains(QStringLiteral("Backend down")),
                     qPrintable(toasts.lastText()));
        if (rows > 0) {
            QCOMPARE(ui.textOf(QStringLiteral("switchPlan-row-0-name")), QStringLiteral("Premium"));
            // 107374182400 / 1024³ = 100, where a billion per GB would give 107. Devices is the
            // subscription's own 5, not the plan's 3.
            QCOMPARE(ui.textOf(QStringLiteral("switchPlan-row-0-details")),
                     QStringLiteral("Data 100 GB · Devices 5"));
            QCOMPARE(ui.textOf(QStringLiteral("switchPlan-row-0-expiry")),
                     QStringLiteral("EXP ") + localDate(1798675200));
            // Rows made once the list arrives stand as high as their texts.
            QUOLVA_VERIFY_TEXTS_FIT(ui.view->root);
        }
    }

    // Opens the sheet through showModalPage() instead of the openSheet() helper, because the test
    // needs the task that finishes with the sheet's closing value.
    void oneSwitchAtATimeThenTheSheetClosesWithTrue() {
        m_backend.setAnswer(
            subscriptionListPath(),
            FakeAnswer::json(
                {{"data", json::array({subscription(1, 15, "Premium"), subscription(2, 3, "Basic"),
                                       subscription(3, 16, "Family"), [] {
                                           // Erasing makes the key absent rather than null. The
                                           // row must still be listed.
                                           json noId = subscription(4, 17, "Trial");
                                           noId.erase("id");
                                           return noId;
                                       }()})}}));
        AuthUi ui;
        // The opener's redraw, counted.
        QJSEngine* engine = qmlEngine(ui.view->root);
        QVERIFY(engine);
        // The counter sits on the engine's global object, where both the script function and the
        // C++ check can reach it. It must be set first, since undefined + 1 is NaN.
        engine->globalObject().setProperty(QStringLiteral("redraws"), 0);
        const QJSValue redraw = engine->evaluate(QStringLiteral("(function() { redraws = redraws + 1 })"));
        // A QJSValue can be used only with the engine that made it, which is why the function is
        // evaluated in the engine of the view's root.
        const QVariantMap properties{{QStringLiteral("switchedCallback"), QVariant::fromValue(redraw)}};
        QCoro::Task<QVariant> closed =
            Navigator::instance()->showModalPage(kSwitchSheet, properties, Navigator::ModalKind::sheet);
        waitSheetShown(ui, QStringLiteral("switchPlan-sheet"));
        QQuickItem* sheet = ui.item(QStringLiteral("switchPlan-sheet"));
        auto* model = qobject_cast<SwitchPlanModel*>(sheet->property("model").value<QObject*>());
        QTRY_COMPARE(model->rows().size(), 4);
        // A subscription without an id has nothing to switch to.
        QVERIFY(ui.item(QStringLiteral("switchPlan-row-3")));
        QVERIFY(!ui.shown(QStringLiteral("switchPlan-row-3-switch")));

        // Row 0 is active (subscription 1): a badge and no button.
        QVERIFY(ui.shown(QStringLiteral("switchPlan-row-0-active")));
        QVERIFY(!ui.shown(QStringLiteral("switchPlan-row-0-switch")));
        QVERIFY(ui.shown(QStringLiteral("switchPlan-row-1-switch-label")));

        // The 500 ms hold the switch in progress long enough to check the spinners and to tap
        // again.
        m_backend.setAnswer(getSubscribePath(), [] {
            FakeAnswer answer = FakeAnswer::json(
                {{"data",
                  {{"subscription_id", 3}, {"plan_id", 16}, {"subscribe_url", "https://127.0.0.1/s"}}}});
            answer.delayMs = 500;
            return answer;
        }());
        ui.tap(QStringLiteral("switchPlan-row-2-switch"));
        QTRY_VERIFY(model->busy());
        // Rows 0 and 3 are left out because they have no switch button. The tapped row spins like
        // the other one.
        for (const char* row : {"switchPlan-row-1", "switchPlan-row-2"}) {
            const QString name = QString::fromLatin1(row);
            QVERIFY(ui.shown(name + QStringLiteral("-spinner")));
            QVERIFY(!ui.shown(name + QStringLiteral("-switch-label")));
        }
        // Taps while busy start nothing.
        ui.tap(QStringLiteral("switchPlan-row-1-switch"));
        ui.tap(QStringLiteral("switchPlan-row-2-switch"));

        // The checks that follow do not retry: the request, the redraw and the stored values must
        // all be finished by the time the closing value arrives.
        const QVariant result = QCoro::waitFor(std::move(closed));
        QCOMPARE(result, QVariant(true));
        // A count of 1 covers both ignored taps: row 1 would have asked for subscription 2, and
        // row 2 would have repeated the request for 3.
        QCOMPARE(m_backend.requestsTo(getSubscribePath()).size(), 1);
        QCOMPARE(
            m_backend.requestsTo(getSubscribePath()).first().queryValue(QStringLiteral("subscription_id")),
            QStringLiteral("3"));
        QCOMPARE(engine->globalObject().property(QStringLiteral("redraws")).toInt(), 1);
        // The choice is kept in two forms that must agree: as text under this key, and as the
        // number that readActiveSubscription() returns.
        QCOMPARE(readEncryptedString(QString::fromLatin1(prefs::kActiveSubId)), QStringLiteral("3"));
        QCOMPARE(readActiveSubscription().subscriptionId, std::optional<qint64>(3));
        // The closing value can arrive while the frame is still there. Items are looked up by
        // name, so the old sheet must be gone before another one opens.
        waitNoModalFrames(ui);

        // The next opening shows the new active row.
        SwitchPlanModel* reopened = openSheet(ui);
        QTRY_COMPARE(reopened->rows().size(), 4);
        // The list's answer has not changed since the first opening, so the badge can move from
        // row 0 to row 2 only because of what the switch stored.
        QVERIFY(ui.shown(QStringLiteral("switchPlan-row-2-active")));
        QVERIFY(!ui.shown(QStringLiteral("switchPlan-row-0-active")));
    }

    // The road after a switch: the next refresh of the subscription info (the one the
    // dashboard runs) asks for the new subscription, and the stored server list is
    // then the new subscription's.
    void theServerListFollowsTheSwitchedSubscription() {
        // The two links differ only in port and in the name after "#". %20 decodes to a space,
        // which is why the checks look for "First Server" and "Second Server".
        const QString first = QStringLiteral("vless://6f1f8a52-3c0e-4b7a-9d51-2a64c1f0e9b3@127.0.0.1:20443"
                                             "?encryption=none&security=none&type=tcp#First%20Server");
        const QString second = QStringLiteral("vless://6f1f8a52-3c0e-4b7a-9d51-2a64c1f0e9b3@127.0.0.1:20445"
                                              "?encryption=none&security=none&type=tcp#Second%20Server");
        FakeBackend& backend = m_backend;
        // The requested id selects the token in subscribe_url, and the token selects the server
        // text in the next route: id 2 gives "second" and then the second link. A request without
        // an id counts as subscription 1.
        m_backend.route("GET", getSubscribePath(), [&backend](const RecordedRequest& request) {
            const QString id =
                request.queryValue(QStringLiteral("subscription_id")).value_or(QStringLiteral("1"));
            const QString token =
                id == QLatin1String("2") ? QStringLiteral("second") : QStringLiteral("first");
            // The expiry is computed as one day from now, so the subscription is current whenever
            // the test runs. The subscribe_url leads back to this backend, where the next route
            // answers it.
            return FakeAnswer::json(
                {{"data",
                  {{"plan_id", id == QLatin1String("2") ? 3 : 15},
                   {"plan", {{"id", 15}, {"name", "Premium"}}},
                   {"expired_at", QDateTime::currentSecsSinceEpoch() + 86400},
                   {"transfer_enable", 107374182400LL},
                   {"subscription_id", id.toInt()},
                   {"subscribe_url",
                    backend.url(QStringLiteral("api/v1/client/subscribe?token=") + token).toStdString()}}}});
        });
        // The links are captured by value because the route is kept in m_backend, which outlives
        // this function's locals; the handler above can hold a reference since it refers to the
        // member itself.
        m_backend.route("GET", QStringLiteral("api/v1/client/subscribe"),
                        [first, second](const RecordedRequest& request) {
                            const bool isSecond =
                                request.queryValue(QStringLiteral("token")) == QLatin1String("second");
                            return FakeAnswer::text((isSecond ? second : first).toUtf8());
                        });
        // Sets the baseline: the first server has to be in the stored list now, or its absence at
        // the end would prove nothing.
        QVERIFY(QCoro::waitFor(fetchUserSubscription(defaultEndpoints())));
        QVERIFY(readServerList().dump().find("First Server") != std::string::npos);

        AuthUi ui;
        // Dismissed without a switch: false.
        QCoro::Task<bool> dismissed = openSwitchPlanSheet();
        waitSheetShown(ui, QStringLiteral("switchPlan-sheet"));
        ui.tap(QStringLiteral("sheet-close"));
        QCOMPARE(QCoro::waitFor(std::move(dismissed)), false);
        waitNoModalFrames(ui);

        QCoro::Task<bool> closed = openSwitchPlanSheet();
        waitSheetShown(ui, QStringLiteral("switchPlan-sheet"));
        QQuickItem* sheet = ui.item(QStringLiteral("switchPlan-sheet"));
        auto* model = qobject_cast<SwitchPlanModel*>(sheet->property("model").value<QObject*>());
        QTRY_COMPARE(model->rows().size(), 2);
        // Row 1 must be subscription 2, the id that the details route turns into the second token.
        ui.tap(QStringLiteral("switchPlan-row-1-switch"));
        QCOMPARE(QCoro::waitFor(std::move(closed)), true);
        waitNoModalFrames(ui);
        QCOMPARE(readEncryptedString(QString::fromLatin1(prefs::kActiveSubId)), QStringLiteral("2"));

        // The switch has already sent a details request of its own. Clearing it leaves only the
        // refresh in the count below.
        m_backend.clearRequests();
        // The same call with the same argument as at the start, so the different id in its request
        // can come only from what the switch stored.
        QVERIFY(QCoro::waitFor(fetchUserSubscription(defaultEndpoints())));
        QCOMPARE(m_backend.requestsTo(getSubscribePath()).size(), 1);
        QCOMPARE(
            m_backend.requestsTo(getSubscribePath()).first().queryValue(QStringLiteral("subscription_id")),
            QStringLiteral("2"));
        const std::string servers = readServerList().dump();
        QVERIFY2(servers.find("Second Server") != std::string::npos, servers.c_str());
        // The new list must replace the old one, not be added to it.
        QVERIFY(servers.find("First Server") == std::string::npos);
    }

    void aFailedDetailsRequestShowsItsErrorAndStoresNothing() {
        m_backend.failWith(getSubscribePath(), 401, QStringLiteral("Token expired"));
        ToastLog toasts;
        AuthUi ui;
        SwitchPlanModel* model = openSheet(ui);
        QTRY_COMPARE(model->rows().size(), 2);
        ui.tap(QStringLiteral("switchPlan-row-1-switch"));
        // busy() is also false before the tap takes effect, so waiting for that alone could end
        // too early; the recorded request proves that the switch had begun.
        QTRY_VERIFY(!model->busy() && m_backend.requestsTo(getSubscribePath()).size() == 1);
        // Two toasts are expected, first the server's message and then the general one. Waiting
        // for the second makes the count that follows reliable.
        QTRY_COMPARE(toasts.lastText(), AppStrings().switchPlanFailed());
        QCOMPARE(toasts.entries.size(), 2);
        QCOMPARE(toasts.entries.first().first, ToastType::err);
        QVERIFY2(toasts.entries.first().second.contains(QStringLiteral("Token expired")),
                 qPrintable(toasts.entries.first().second));
        // Both values are still as init() left them: subscription 1 in the stored info, and no
        // separately stored id.
        QCOMPARE(readActiveSubscription().subscriptionId, std::optional<qint64>(1));
        QVERIFY(!readEncryptedString(QString::fromLatin1(prefs::kActiveSubId)));
        // The sheet stays, its buttons usable again.
        QVERIFY(ui.shown(QStringLiteral("switchPlan-row-1-switch-label")));
        QCOMPARE(Navigator::instance()->modalCount(), 1);
        // A tap on the sheet's own ground (not a control) does not reach the barrier.
        ui.tap(QStringLiteral("switchPlan-footer"));
        ui.tap(QStringLiteral("switchPlan-row-0-details"));
        // Nothing should happen here, so there is no change to wait for: a retrying check would
        // pass at once with the count already 1. The pause gives an unwanted close time to show.
        QTest::qWait(300);
        QCOMPARE(Navigator::instance()->modalCount(), 1);
    }
};

// Supplies main() and runs the slots. The class is declared in a .cpp file, so the moc output has
// to be included after it.
QTEST_MAIN(TestSwitchPlanSheet)
#include "tst_switch_plan_sheet.moc"
