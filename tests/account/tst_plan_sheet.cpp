// The plan sheet as real QML against the fake HTTPS backend: only the offered plan
// becomes a card, its price text from every price shape the backend sends, a failed
// load, and the store's purchase updates (skipped, toasted, verified with the
// service, completed with the store) while the sheet is open, and not after.

#include "ApiErrorMessages.h"
#include "AppStrings.h"
#include "DeploymentSettings.h"
#include "PlanCatalog.h"
#include "PlanPurchaseModel.h"
#include "PlanPurchases.h"
#include "PlanSheetFixture.h"
#include "PurchaseStore.h"
#include "SingleModalPage.h"

#include <QCoroTimer>

using namespace quolva;
using namespace quolva::test;
using namespace quolva::testing;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

// The store double: updates are sent by the test; completions are recorded.
class RecordingStore : public PurchaseStore {
public:
    // Chooses how the store says a purchase is closed. False leads to completePurchase() with a
    // product id, true to finishTransaction() with a number. init() puts it back to false, so a
    // test that needs the second way sets it itself.
    bool byTransactionId = false;
    QStringList completed;
    QList<qint64> finished;

    bool finishesByTransactionId() const override { return byTransactionId; }
    void completePurchase(const PurchaseUpdate& purchase) override { completed.append(purchase.productId); }
    void finishTransaction(qint64 transactionId) override { finished.append(transactionId); }
    // Emits the whole list as one signal, on the caller's thread. Tests compare toasts and
    // completions right after send() without running the event loop, so they rely on the listener
    // doing that part of its work before send() returns.
    void send(const QList<PurchaseUpdate>& purchases) { Q_EMIT purchaseUpdates(purchases); }
    // isSignalConnected() is protected in QObject, so the question has to be asked from inside a
    // subclass. It answers for any connection to purchaseUpdates; a test that connected its own
    // slot would make it true as well.
    bool hasListener() const {
        return isSignalConnected(QMetaMethod::fromSignal(&PurchaseStore::purchaseUpdates));
    }
};

// Builds one store update whose values can be traced later. The receipt is derived from the
// product, so "quolva_15" gives "receipt-of-quolva_15" in the verification request, and the fixed
// purchase id "7001" comes back as the number 7001 in RecordingStore::finished. errorMessage keeps
// its default until a test sets it.
PurchaseUpdate update(PurchaseStatus status, const QString& product = {}, bool waitsForCompletion = false) {
    PurchaseUpdate purchase;
    purchase.status = status;
    purchase.productId = product;
    purchase.verificationData = QStringLiteral("receipt-of-") + product;
    purchase.purchaseId = QStringLiteral("7001");
    purchase.pendingCompletePurchase = waitsForCompletion;
    return purchase;
}

// Counts the subscription reloads that follow a confirmed purchase. It is a global because
// countReload is a plain function with no object to keep state in; init() sets it back to zero.
int g_reloads = 0;
// Takes the place of the real subscription fetch: it reports success at once without a request, so
// a reload shows up in the counter and not in the backend's request list.
QCoro::Task<bool> countReload(BackendEndpoints, QPointer<QObject>, SubscriptionCallbacks) {
    ++g_reloads;
    co_return true;
}

QString planFetchPath() {
    return QString::fromLatin1(api::kPlanFetch);
}

// Builds one plan as the backend lists it. The key decides which price member the plan carries,
// and the name is the same for every plan built here, so the id is what tells them apart.
json plan(int id, const char* key, const json& price) {
    json p = {{"id", id}, {"name", "Premium"}};
    p[key] = price;
    return p;
}

} // namespace

// The backend and the store double are shared by all tests, and init() runs before each test and
// each data row to reset them. Functions ending in _data supply the rows for the slot of the same
// name.
class TestPlanSheet : public QObject {
    Q_OBJECT

private:
    FakeBackend m_backend;
    RecordingStore m_store;
    LinkRecorder m_links;

    // Replaces the backend's default plan list. Call it before openSheet(), since the list is
    // fetched when the sheet opens; clearSwitches() in init() removes the answer again.
    void answerPlans(const json& plans) {
        m_backend.setAnswer(planFetchPath(), FakeAnswer::json({{"data", plans}}));
    }

    // Opens the sheet and waits for the plan list to be in.
    QQuickItem* openSheet(AuthUi& ui) {
        Navigator::instance()->openModal(kPlanSheet);
        ui.waitModalShown(QStringLiteral("plans-sheet"));
        PlanPurchaseModel* model = modelOf(ui);
        // QTRY_VERIFY contains a bare return, which does not compile in a function that returns a
        // pointer, so it sits in a lambda returning void. A timeout is therefore recorded as a
        // failure, but openSheet() still runs on to its own return.
        [&] { QTRY_VERIFY(model && !model->loading()); }();
        return ui.item(QStringLiteral("plans-sheet"));
    }

    // Looks the model up afresh on each call and gives null while the sheet is not there or has no
    // such model yet. Callers that poll can test for null and ask again, as onePlanDialogAtATime
    // does.
    static PlanPurchaseModel* modelOf(AuthUi& ui) {
        QQuickItem* sheet = ui.item(QStringLiteral("plans-sheet"));
        return sheet ? qobject_cast<PlanPurchaseModel*>(sheet->property("model").value<QObject*>()) : nullptr;
    }

    QList<RecordedRequest> verifications() const {
        return m_backend.requestsTo(FakeBackend::purchaseVerificationPath());
    }

private Q_SLOTS:
    void initTestCase() {
        AuthUi::setUpProgram(m_backend);
        setPurchaseStore(&m_store);
        // Signs the user in by storing the entries the program reads. The same session data is
        // expected later in the authorization header, and the same e-mail in the verification
        // body.
        QVERIFY(QCoro::waitFor(
            setEncryptedString(QString::fromLatin1(prefs::kAuthData), m_backend.account().authData)));
        QVERIFY(QCoro::waitFor(
            setEncryptedString(QString::fromLatin1(prefs::kEmail), m_backend.account().email)));
    }

    // The program holds a plain pointer to m_store, a member of this object, so it is cleared
    // before the object goes away.
    void cleanupTestCase() { setPurchaseStore(nullptr); }

    void init() {
        m_backend.clearRequests();
        m_backend.clearSwitches();
        m_store.byTransactionId = false;
        m_store.completed.clear();
        m_store.finished.clear();
        g_reloads = 0;
        setSubscriptionFetcher(&countReload);
        m_links = LinkRecorder{};
        m_links.install();
    }

    void priceTextFromEveryPriceShape_data() {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<QString>("price");
        // Amounts are in hundredths: 5000000 / 100 = 50000, shown with a thousands separator as
        // 50,000đ.
        QTest::newRow("month_price in hundredths") << QByteArray(R"({"month_price": 5000000})") << "50,000đ";
        QTest::newRow("only onetime_price, fraction dropped")
            << QByteArray(R"({"onetime_price": 12345})") << "123đ";
        // one_day_price is last in the JSON yet wins: 100000 / 100 = 1,000. The choice follows a
        // fixed order of names, not the order of members in the answer.
        QTest::newRow("one_day_price comes first")
            << QByteArray(R"({"onetime_price": 900000, "month_price": 5000000, "one_day_price": 100000})")
            << "1,000đ";
        QTest::newRow("a float with no fraction") << QByteArray(R"({"month_price": 1500.0})") << "15đ";
        QTest::newRow("rounding noise below a hundredth")
            << QByteArray(R"({"month_price": 1989.9999999999998})") << "19đ";
        // Cutting the number to 198999 first would give 1,989đ. The expected 1,990đ means the
        // noise is rounded away before the fraction is dropped.
        QTest::newRow("rounding noise below a whole unit")
            << QByteArray(R"({"month_price": 198999.99999999997})") << "1,990đ";
        // A null member does not end the search: one_day_price is skipped and month_price gives
        // 5000000 / 100 = 50,000.
        QTest::newRow("a null price is passed over")
            << QByteArray(R"({"one_day_price": null, "month_price": 5000000})") << "50,000đ";
        QTest::newRow("every price null")
            << QByteArray(R"({"one_day_price": null, "month_price": null})") << "0đ";
        QTest::newRow("no price at all") << QByteArray(R"({"name": "Premium"})") << "0đ";
        QTest::newRow("a price given as text counts as none")
            << QByteArray(R"({"month_price": "5000000"})") << "0đ";
        // 123456789 / 100 = 1234567.89: the .89 is dropped rather than rounded up, and two
        // separators are needed.
        QTest::newRow("a seven-digit sum") << QByteArray(R"({"month_price": 123456789})") << "1,234,567đ";
        // 1e300 does not fit a 64-bit integer, and converting such a double directly is undefined
        // in C++. The expected digits are 2 to the power 62, a ceiling in place of the real
        // quotient.
        QTest::newRow("beyond any price")
            << QByteArray(R"({"month_price": 1e300})") << "4,611,686,018,427,387,904đ";
    }
    void priceTextFromEveryPriceShape() {
        QFETCH(QByteArray, plan);
        QFETCH(QString, price);
        // The row holds JSON text, not a built value, so integers, floats and nulls reach
        // planPriceText() with the types the parser gives them.
        QCOMPARE(planPriceText(json::parse(plan.toStdString())), price);
    }

    void planIdOfAStoreProduct_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<int>("planId"); // -1: no plan
        QTest::newRow("quolva_15") << "quolva_15" << 15;
        // Both occurrences of the prefix go, which leaves "7".
        QTest::newRow("every prefix removed") << "quolva_quolva_7" << 7;
        QTest::newRow("no prefix") << "15" << -1;
        QTest::newRow("not a number") << "quolva_x" << -1;
        // Removing the prefix leaves "com.app.15", which is not a number as a whole, so there is
        // no plan.
        QTest::newRow("more than a number") << "com.app.quolva_15" << -1;
        QTest::newRow("nothing after the prefix") << "quolva_" << -1;
    }
    void planIdOfAStoreProduct() {
        QFETCH(QString, product);
        QFETCH(int, planId);
        QCOMPARE(planIdFromProduct(product).value_or(-1), planId);
    }

    void onlyTheOfferedPlanBecomesASelectedCard() {
        AuthUi ui;
        openSheet(ui);
        // The backend's default list has plans 3 and 15.
        PlanPurchaseModel* model = modelOf(ui);
        // Two plans arrive and one is kept; plan 3 is left out of the model itself, not just
        // hidden in the view.
        QCOMPARE(model->plans().size(), 1);
        QCOMPARE(model->selectedPlanId(), kOfferedPlanId);
        QCOMPARE(ui.textOf(QStringLiteral("plans-card-0-name")), QStringLiteral("Premium"));
        QCOMPARE(ui.textOf(QStringLiteral("plans-card-0-price")), QStringLiteral("50,000đ"));
        QVERIFY(ui.shown(QStringLiteral("plans-card-0-check")));
        // The second card must not exist at all, while the loading mark on the next line may exist
        // as long as it is not visible.
        QVERIFY(!ui.item(QStringLiteral("plans-card-1")));
        QVERIFY(!ui.shown(QStringLiteral("plans-loading")));
        QUOLVA_VERIFY_TEXTS_FIT(ui.view->root);

        // Contact Admin opens the contact sheet over the plan sheet, which stays.
        ui.tap(QStringLiteral("plans-contact-admin"));
        waitSheetShown(ui, QStringLiteral("contact-sheet"));
        QCOMPARE(Navigator::instance()->modalCount(), 2);
        QVERIFY(ui.item(QStringLiteral("plans-sheet")));

        // Close on the contact sheet, then Close on the plan sheet.
        ui.tap(QStringLiteral("sheet-close"));
        // The navigator's count and the QML item are waited for separately, so the test does not
        // depend on both changing at the same moment. The contact sheet has to be gone before the
        // plan sheet below it is tapped.
        QTRY_COMPARE(Navigator::instance()->modalCount(), 1);
        QTRY_VERIFY(!ui.item(QStringLiteral("contact-sheet")));
        ui.tap(QStringLiteral("plans-close"));
        waitNoModalFrames(ui);
    }

    // The plan dialog for other screens: one at a time in the process, the opener's
    // redraw when it closes.
    void onePlanDialogAtATime() {
        AuthUi ui;
        int redraws = 0;
        // The task starts running when it is called and stays suspended until the sheet closes, so
        // it is kept and awaited at the end. Its callback refers to the local counter, which must
        // outlive it.
        QCoro::Task<> first = openPlanPurchaseSheet([&redraws] { ++redraws; });
        ui.waitModalShown(QStringLiteral("plans-sheet"));
        QVERIFY(singleModalPageOpen());
        // The second call must finish while the first sheet is still open, without opening another
        // or calling its callback. Adding 10 instead of 1 makes a wrong call recognisable in the
        // counter.
        QCoro::Task<> second = openPlanPurchaseSheet([&redraws] { redraws += 10; });
        QCoro::waitFor(std::move(second));
        QCOMPARE(Navigator::instance()->modalCount(), 1);
        QCOMPARE(redraws, 0);
        QTRY_VERIFY(modelOf(ui) && !modelOf(ui)->loading());
        ui.tap(QStringLiteral("plans-close"));
        QCoro::waitFor(std::move(first));
        QCOMPARE(redraws, 1);
        QVERIFY(!singleModalPageOpen());
        waitNoModalFrames(ui);
    }

    void aListWithoutTheOfferedPlanLeavesContactAdminDisabled() {
        // Ids 3 and 16 lie on both sides of the offered plan 15, so neither a smaller nor a larger
        // id may pass for it.
        answerPlans(json::array({plan(3, "month_price", 2000000), plan(16, "month_price", 9000000)}));
        AuthUi ui;
        openSheet(ui);
        QCOMPARE(modelOf(ui)->plans().size(), 0);
        QCOMPARE(modelOf(ui)->selectedPlanId(), -1);
        QVERIFY(!ui.item(QStringLiteral("plans-card-0")));
        ui.tap(QStringLiteral("plans-contact-admin"));
        // Something that must not happen cannot be polled for, so the test gives a contact sheet
        // 300 ms to appear and then checks that the plan sheet is still the one modal.
        QTest::qWait(300);
        QCOMPARE(Navigator::instance()->modalCount(), 1);
    }

    void aFailedLoadShowsBothToastsAndAnEmptyList_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withError"); // the request failed (its own toast first)
        QTest::newRow("server error") << 500 << true;
        QTest::newRow("session refused") << 403 << true;
        // The request itself succeeds, so there is no request error to show and just the loading
        // toast is expected.
        QTest::newRow("an answer without data") << 200 << false;
    }
    void aFailedLoadShowsBothToastsAndAnEmptyList() {
        QFETCH(int, status);
        QFETCH(bool, withError);
        if (withError)
            m_backend.failWith(planFetchPath(), status, QStringLiteral("Plans unavailable"));
        else
            m_backend.setAnswer(planFetchPath(), FakeAnswer::json({{"message", "ok"}}));
        // The log has to exist before the sheet opens, because the toasts come while the plans are
        // loading.
        ToastLog toasts;
        AuthUi ui;
        openSheet(ui);
        const QString loadError = AppStrings().payErrorLoadingPlans();
        // The loading toast comes last, so once it is seen any request error is already in the log
        // and the count on the next line is final.
        QTRY_COMPARE(toasts.lastText(), loadError);
        QCOMPARE(toasts.entries.size(), withError ? 2 : 1);
        if (withError) {
            QCOMPARE(toasts.entries.first().first, ToastType::err);
            QVERIFY2(toasts.entries.first().second.contains(QStringLiteral("Plans unavailable")),
                     qPrintable(toasts.entries.first().second));
        }
        QCOMPARE(toasts.entries.last().first, ToastType::err);
        QCOMPARE(modelOf(ui)->plans().size(), 0);
        QCOMPARE(modelOf(ui)->selectedPlanId(), -1);
        QVERIFY(!ui.shown(QStringLiteral("plans-loading")));
    }

    void storeUpdatesAreHandledInTurn() {
        AuthUi ui;
        openSheet(ui);
        ToastLog toasts;

        // Pending: nothing. Error without a message: "None".
        m_store.send({update(PurchaseStatus::pending, QStringLiteral("quolva_15"), true)});
        PurchaseUpdate failed = update(PurchaseStatus::error, QStringLiteral("quolva_15"));
        m_store.send({failed});
        // Comparing the whole log also proves that the pending update before it showed no toast.
        QCOMPARE(toasts.entries,
                 (QList<std::pair<ToastType, QString>>{{ToastType::err, QStringLiteral("None")}}));
        failed.errorMessage = QStringLiteral("Card declined");
        m_store.send({failed});
        QCOMPARE(toasts.lastText(), QStringLiteral("Card declined"));
        // The pending update was marked as waiting for completion and still was not completed: its
        // status decides before that mark does.
        QVERIFY(m_store.completed.isEmpty());
        QVERIFY(verifications().isEmpty());

        // A purchase of plan 15: verified with the service, then completed with the store.
        toasts.entries.clear();
        m_store.send({update(PurchaseStatus::purchased, QStringLiteral("quolva_15"), true)});
        // Compared without running the event loop, so completion does not wait for the service's
        // reply. The success toast does depend on the reply and is polled for.
        QCOMPARE(m_store.completed, QStringList{QStringLiteral("quolva_15")});
        QTRY_COMPARE(toasts.lastText(), AppStrings().paySuccess());
        QCOMPARE(toasts.entries.last().first, ToastType::success);
        QCOMPARE(verifications().size(), 1);
        const RecordedRequest request = verifications().first();
        QCOMPARE(request.method, QByteArray("POST"));
        // The JSON type keeps the order of members, so the comparison fixes their order as well as
        // their values. The planID 15 comes from the product "quolva_15".
        QCOMPARE(QByteArray::fromStdString(request.json().dump()),
                 QByteArray(R"({"receipt_data":"receipt-of-quolva_15","platform":"android",)"
                            R"("email":"user@example.com","planID":15})"));
        // Through the main client: the session token rides along.
        QCOMPARE(QString::fromUtf8(request.header("authorization")), m_backend.account().authData);
        QTRY_COMPARE(g_reloads, 1);

        // An identifier that names no plan: "Invalid plan!!", no check, still completed.
        m_store.send({update(PurchaseStatus::restored, QStringLiteral("quolva_x"), true)});
        QCOMPARE(toasts.lastText(), AppStrings().payInvalidPlan());
        QCOMPARE(m_store.completed.last(), QStringLiteral("quolva_x"));
        // Not waiting for completion: nothing is completed.
        m_store.send({update(PurchaseStatus::purchased, QStringLiteral("nothing"), false)});
        // Still two entries, quolva_15 and quolva_x. The last update was not waiting for
        // completion, and its product names no plan, so the verification count stays at 1 too.
        QCOMPARE(m_store.completed.size(), 2);
        QCOMPARE(verifications().size(), 1);

        // The service does not confirm: payFailed, and the purchase is completed all the same.
        m_backend.setAnswer(FakeBackend::purchaseVerificationPath(), FakeAnswer::json({{"status", 422}}));
        m_store.byTransactionId = true;
        m_store.send({update(PurchaseStatus::purchased, QStringLiteral("quolva_15"), true)});
        // With byTransactionId set, the purchase id text "7001" is handed over as a number and the
        // completed list is not used.
        QCOMPARE(m_store.finished, QList<qint64>{7001});
        QTRY_COMPARE(toasts.lastText(), AppStrings().payFailed());
        QCOMPARE(toasts.entries.last().first, ToastType::err);
        // Still the one reload from the confirmed purchase; a refused one does not reload the
        // subscription.
        QCOMPARE(g_reloads, 1);
    }

    void aVerificationThatCannotBeMadeIsAFailure_data() {
        QTest::addColumn<QString>("url"); // empty: the fake backend's
        QTest::addColumn<int>("status");  // the answer's status member
        QTest::addColumn<bool>("verified");
        QTest::addColumn<int>("requests");
        QTest::newRow("confirmed") << "" << 200 << true << 1;
        // The -1 makes the test send the text "200" instead of the number, which must not count as
        // a confirmation.
        QTest::newRow("status as text") << "" << -1 << false << 1;
        QTest::newRow("plain http address") << "http://127.0.0.1:1/verify" << 200 << false << 0;
        QTest::newRow("no address") << "none" << 200 << false << 0;
        // UNUSED is replaced in the test body with a port nobody listens on, which is known only
        // at run time.
        QTest::newRow("unreachable") << "https://127.0.0.1:UNUSED/verify" << 200 << false << 0;
    }
    void aVerificationThatCannotBeMadeIsAFailure() {
        QFETCH(QString, url);
        QFETCH(int, status);
        QFETCH(bool, verified);
        QFETCH(int, requests);
        DeploymentSettings& settings = deployment();
        const QString saved = settings.purchaseVerificationUrl;
        if (url == QLatin1String("none"))
            settings.purchaseVerificationUrl.clear();
        else if (!url.isEmpty())
            settings.purchaseVerificationUrl =
                QString(url).replace(QStringLiteral("UNUSED"), QString::number(unusedLoopbackPort()));
        m_backend.setAnswer(FakeBackend::purchaseVerificationPath(),
                            status < 0 ? FakeAnswer::json({{"status", "200"}})
                                       : FakeAnswer::json({{"status", status}}));
        const bool result = QCoro::waitFor(verifyPurchaseReceipt(15, QStringLiteral("receipt")));
        // Restored before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the changed address to the tests that follow.
        settings.purchaseVerificationUrl = saved;
        QCOMPARE(result, verified);
        QCOMPARE(verifications().size(), requests);
    }

    void closingStopsTheListenerAndReopeningListensAndLoadsAgain() {
        AuthUi ui;
        // Nobody listens before the sheet opens, which also shows that the sheets of earlier tests
        // left no connection behind.
        QVERIFY(!m_store.hasListener());
        openSheet(ui);
        QVERIFY(m_store.hasListener());
        ui.tap(QStringLiteral("plans-close-icon"));
        waitNoModalFrames(ui);
        // The listener may go a little later than the sheet's last frame, so its end is polled
        // for.
        QTRY_VERIFY(!m_store.hasListener());

        ToastLog toasts;
        m_store.send({update(PurchaseStatus::purchased, QStringLiteral("quolva_15"), true),
                      update(PurchaseStatus::error, QStringLiteral("quolva_15"))});
        QTest::qWait(200);
        QVERIFY(toasts.entries.isEmpty());
        QVERIFY(verifications().isEmpty());
        // Left to the store.
        QVERIFY(m_store.completed.isEmpty());

        openSheet(ui);
        QVERIFY(m_store.hasListener());
        // One fetch for each opening; init() emptied the request list before the first.
        QCOMPARE(m_backend.requestsTo(planFetchPath()).size(), 2);
        m_store.send({update(PurchaseStatus::purchased, QStringLiteral("quolva_15"), true)});
        QTRY_COMPARE(verifications().size(), 1);

        // The end of the store's stream cancels the subscription.
        Q_EMIT m_store.streamDone();
        QVERIFY(!m_store.hasListener());
        ui.tap(QStringLiteral("plans-close"));
        waitNoModalFrames(ui);
    }

    void aResultArrivingAfterTheSheetClosedShowsNothing() {
        // The lambda is called on the spot, to set a delay on the ready-made answer. The 400 ms
        // leave time to close the sheet between the request and its reply.
        m_backend.setAnswer(FakeBackend::purchaseVerificationPath(), [] {
            FakeAnswer answer = FakeAnswer::json({{"status", 200}});
            answer.delayMs = 400;
            return answer;
        }());
        AuthUi ui;
        openSheet(ui);
        ToastLog toasts;
        m_store.send({update(PurchaseStatus::purchased, QStringLiteral("quolva_15"), true)});
        QTRY_COMPARE(verifications().size(), 1);
        ui.tap(QStringLiteral("plans-close"));
        waitNoModalFrames(ui);
        // 600 ms is longer than the 400 ms delay, so the reply has had time to arrive when the
        // checks run. It confirms the purchase, which on an open sheet would bring a toast and a
        // reload.
        QTest::qWait(600);
        QVERIFY(toasts.entries.isEmpty());
        QCOMPARE(g_reloads, 0);
    }
};

// Supplies main() with an application object. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPlanSheet)
#include "tst_plan_sheet.moc"
