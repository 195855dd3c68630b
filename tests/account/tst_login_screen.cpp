// The sign-in screen as real QML against the fake HTTPS backend: the local checks,
// a wrong password with the server's own text, the answers that are no login, a
// good login that stores the token and lands on the dashboard alone, the fields
// filled from the store on the next visit, and the busy button.

#include "AccountServices.h"
#include "ApiErrorMessages.h"
#include "AppStrings.h"
#include "AuthUiFixture.h"
#include "PlatformStore.h"
#include "Preferences.h"
#include "support/TestFiles.h"

#include <QCoroTimer>
#include <QQmlProperty>
#include <QScopeGuard>

using namespace quolva;
using namespace quolva::test;
using namespace quolva::testing;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

// What the subscription refresh saw, and what it does.
struct FetchProbe {
    // Lets a test tell "never called" from "called once", which the recorded values alone cannot
    // show.
    int calls = 0;
    // Stays empty when no token was stored at the time of the call.
    std::optional<QString> tokenAtCall;
    // Starts as true, the opposite of what a good login expects, so a false can only come from a
    // call that read the store.
    bool signedInAtCall = true;
    QString status;       // a status line to report before finishing
    bool callDone = true; // false: like an empty answer, the sign-in never completes
};
// Global because the fetcher is a plain function without an object of its own. init() resets it
// before each test, and a test changes it after that.
FetchProbe g_probe;

// Takes its readings before the first suspension, so they show the store as it was at the moment
// of the call. Then it reports in a fixed order: a status if one is set, the empty status, and
// onDone unless callDone is false.
QCoro::Task<bool> probeFetch(BackendEndpoints, QPointer<QObject>, SubscriptionCallbacks callbacks) {
    ++g_probe.calls;
    g_probe.tokenAtCall = readEncryptedString(QString::fromLatin1(prefs::kAuthData));
    g_probe.signedInAtCall = readBoolPref(QString::fromLatin1(prefs::kIsLoginWeb));
    // Suspends for real, so the sign-in has to cope with a refresh that finishes later. The
    // callbacks are taken by value and therefore live in the coroutine's frame across the wait.
    co_await QCoro::sleepFor(20ms);
    if (!g_probe.status.isEmpty())
        callbacks.onStatus(g_probe.status);
    // An empty status follows each run, even a failed one. It must not add a toast: the dashboard
    // test expects the status text to be the last entry.
    callbacks.onStatus(std::nullopt);
    // Leaves without onDone, the case noCompletionKeepsTheSignInScreen() looks at.
    if (!g_probe.callDone)
        co_return false;
    callbacks.onDone();
    co_return true;
}

QString loginPath() {
    return QString::fromLatin1(api::kLogin);
}

} // namespace

class TestLoginScreen : public QObject {
    Q_OBJECT

private:
    FakeBackend m_backend;

private Q_SLOTS:
    void initTestCase() { AuthUi::setUpProgram(m_backend); }

    // Runs before each test function. The fetcher is installed anew each time because
    // appRefreshStoresTheSubscriptionBeforeTheDashboard() replaces it.
    void init() {
        m_backend.clearRequests();
        m_backend.clearSwitches();
        AuthUi::clearSignInEntries();
        g_probe = FetchProbe{};
        setSubscriptionFetcher(&probeFetch);
    }

    // An empty expected error means that the field must show no message. Each row names at most
    // one failing field, even where both values are bad.
    void localChecksStopAtTheFirstField_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        QTest::newRow("both empty: only the e-mail") << ""
                                                     << ""
                                                     << "Please input email"
                                                     << "";
        QTest::newRow("empty e-mail before a short password") << ""
                                                              << "short"
                                                              << "Please input email"
                                                              << "";
        QTest::newRow("empty password") << "a@b.c"
                                        << ""
                                        << ""
                                        << "Please input password";
        // One character below the minimum of 8; wrongPasswordShowsTheServersText() covers exactly
        // 8.
        QTest::newRow("7 characters") << "a@b.c"
                                      << "1234567"
                                      << ""
                                      << "Password must be at least 8 characters long";
        // The address has no valid form, yet the error appears at the password: the e-mail is only
        // checked for being empty.
        QTest::newRow("no check of the e-mail's form") << "not an address"
                                                       << "1234567"
                                                       << ""
                                                       << "Password must be at least 8 characters long";
    }
    void localChecksStopAtTheFirstField() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        AuthUi ui;
        QVERIFY(ui.openLogin());
        // An empty value leaves the field untouched, as for a user who never went there.
        if (!email.isEmpty())
            ui.type(QStringLiteral("login-email"), email);
        if (!password.isEmpty())
            ui.type(QStringLiteral("login-password"), password);
        ui.tap(QStringLiteral("login-submit"));
        QTRY_COMPARE(ui.errorOf(QStringLiteral("login-email")), emailError);
        QCOMPARE(ui.errorOf(QStringLiteral("login-password")), passwordError);
        // Gives a wrongly sent request time to reach the backend before its absence is checked.
        QTest::qWait(50);
        QVERIFY(m_backend.requestsTo(loginPath()).isEmpty());
        // The credentials are stored only once the local checks have passed, so a refused form
        // leaves no trace.
        QCOMPARE(readEncryptedString(QString::fromLatin1(prefs::kEmail)), std::nullopt);

        // An edit of the failing field clears its message, and only its own.
        const QString failing =
            emailError.isEmpty() ? QStringLiteral("login-password") : QStringLiteral("login-email");
        ui.type(failing, QStringLiteral("x"));
        QCOMPARE(ui.errorOf(failing), QString());
    }

    void wrongPasswordShowsTheServersText() {
        AuthUi ui;
        QVERIFY(ui.openLogin());
        const QString email = QStringLiteral(" user@example.com "); // sent and stored with its spaces
        ui.type(QStringLiteral("login-email"), email);
        ui.type(QStringLiteral("login-password"), QStringLiteral("12345678")); // exactly 8: sent
        ui.tap(QStringLiteral("login-submit"));

        QTRY_VERIFY(ui.shown(QStringLiteral("message-title")));
        QCOMPARE(ui.textOf(QStringLiteral("message-title")), QStringLiteral("Login Failed"));
        // The message joins two parts with a dash: the client's text for status 400 and the
        // server's own reason.
        QCOMPARE(ui.textOf(QStringLiteral("message-text")),
                 QStringLiteral("Invalid request (code 400). \u2014 Incorrect email or password"));
        // The form must be usable again while the message is still open.
        QCOMPARE(ui.formOf(QStringLiteral("login-screen"))->property("loading").toBool(), false);
        const QList<RecordedRequest> sent = m_backend.requestsTo(loginPath());
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].body, QByteArray(R"({"email":" user@example.com ","password":"12345678"})"));

        // E-mail and password are kept even though the server refused them, which is what fills
        // the fields on the next visit. The token entry stays empty.
        QCOMPARE(readEncryptedString(QString::fromLatin1(prefs::kEmail)), std::optional<QString>(email));
        QCOMPARE(readEncryptedString(QString::fromLatin1(prefs::kPassword)),
                 std::optional<QString>(QStringLiteral("12345678")));
        QCOMPARE(readEncryptedString(QString::fromLatin1(prefs::kAuthData)), std::nullopt);
        // Reads with true as the fallback, so the result is false only if false was really stored.
        // A missing entry would fail the check.
        QCOMPARE(readBoolPref(QString::fromLatin1(prefs::kIsLoginWeb), true), false);
        // Without a token the subscription refresh must not start.
        QCOMPARE(g_probe.calls, 0);

        ui.tap(QStringLiteral("message-close"));
        QTRY_COMPARE(Navigator::instance()->modalCount(), 0);
    }

    // Two kinds of silence: no answer at all, and an answer that stops after its head. The receive
    // limit has to end both.
    void stalledBackendEndsTheSignInWithTheTimeOut_data() {
        QTest::addColumn<bool>("headOnly");
        QTest::newRow("no answer") << false;
        QTest::newRow("a head and then silence") << true;
    }
    void stalledBackendEndsTheSignInWithTheTimeOut() {
        QFETCH(bool, headOnly);
        // The client's 30 s of silence, shortened to one.
        const ApiTimeouts normal = mainApiClient().timeouts();
        // Only the receive limit changes; the other limits keep their normal values.
        ApiTimeouts shortened = normal;
        shortened.receive = std::chrono::milliseconds(1000);
        mainApiClient().setTimeouts(shortened);
        // The client is shared by the whole program. The guard restores its limits on every way
        // out, including the early return of a failed QVERIFY, and holds its own copy of the old
        // values.
        const auto restore = qScopeGuard([normal] { mainApiClient().setTimeouts(normal); });
        m_backend.setAnswer(loginPath(), headOnly ? FakeAnswer::headWithoutBody() : FakeAnswer::stalled());
        AuthUi ui;
        QVERIFY(ui.openLogin());
        ui.type(QStringLiteral("login-email"), m_backend.account().email);
        ui.type(QStringLiteral("login-password"), m_backend.account().password);
        ui.tap(QStringLiteral("login-submit"));

        // Waits up to 5 s for a limit of 1 s, which leaves room on a slow machine but is far below
        // the normal 30 s.
        QTRY_VERIFY_WITH_TIMEOUT(ui.shown(QStringLiteral("message-title")), 5000);
        // Builds the expected error by kind and cause and lets apiErrorMessage() word it, so the
        // test checks which error is shown and does not depend on its wording.
        ApiError timedOut;
        timedOut.kind = ApiErrorKind::receiveTimeout;
        timedOut.cause = ApiErrorCause::timeout;
        QCOMPARE(ui.textOf(QStringLiteral("message-text")), apiErrorMessage(timedOut));
        QCOMPARE(ui.formOf(QStringLiteral("login-screen"))->property("loading").toBool(), false);
        ui.tap(QStringLiteral("message-close"));
        QTRY_COMPARE(Navigator::instance()->modalCount(), 0);
    }

    void storeThatCannotBeWrittenFailsTheSignIn() {
        QTemporaryDir dir;
        // An ordinary file placed where the store's path needs a directory: nothing can be created
        // below it, so each write of the store fails.
        const QString blocker = test::writeTestFile(dir, QStringLiteral("blocker"), {});
        resetPreferenceStoreForTesting();
        // Opening still succeeds, so the trouble first shows when the sign-in wants to save
        // something.
        QVERIFY(QCoro::waitFor(openPreferenceStore(blocker + QStringLiteral("/preferences.json"))));
        // Brings back the default store for the later tests. The guard is declared before the
        // AuthUi, so it runs after the screen is gone and no form sees the store change under it.
        const auto reopen = qScopeGuard([] {
            resetPreferenceStoreForTesting();
            QCoro::waitFor(openPreferenceStore());
        });
        AuthUi ui;
        QVERIFY(ui.openLogin());
        ui.type(QStringLiteral("login-email"), m_backend.account().email);
        ui.type(QStringLiteral("login-password"), m_backend.account().password);
        ui.tap(QStringLiteral("login-submit"));

        QTRY_VERIFY(ui.shown(QStringLiteral("message-title")));
        QCOMPARE(ui.textOf(QStringLiteral("message-title")), QStringLiteral("Login Failed"));
        // A sign-in whose data cannot be saved counts as failed: the refresh is not started and
        // the user stays on the sign-in page.
        QCOMPARE(ui.textOf(QStringLiteral("message-text")), AppStrings().loginNotSaved());
        QCOMPARE(ui.formOf(QStringLiteral("login-screen"))->property("loading").toBool(), false);
        QCOMPARE(g_probe.calls, 0);
        QCOMPARE(Navigator::instance()->currentPath(), QStringLiteral("/login"));
    }

    void fieldsComeBackFilledOnTheNextVisit() {
        {
            // The inner block ends the first visit. Its screen is destroyed there, so the second
            // one cannot keep the old text in its fields.
            AuthUi ui;
            QVERIFY(ui.openLogin());
            ui.type(QStringLiteral("login-email"), QStringLiteral("someone@example.com"));
            ui.type(QStringLiteral("login-password"), QStringLiteral("p@ss word+1"));
            ui.tap(QStringLiteral("login-submit"));
            // The account is unknown and the login is refused, but the credentials are stored by
            // the time the message shows.
            QTRY_VERIFY(ui.shown(QStringLiteral("message-title")));
        }
        // The file holds the password only enciphered.
        QFile file(PlatformStore::defaultFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        QVERIFY(!onDisk.contains("p@ss word+1"));
        QVERIFY(!onDisk.contains("someone@example.com"));

        // Reads the preferences again from the file, so the fields below are filled from what was
        // really written and not from values left in memory.
        QVERIFY(QCoro::waitFor(reloadPreferences()));
        AuthUi ui;
        QVERIFY(ui.openLogin());
        QCOMPARE(ui.textOf(QStringLiteral("login-email-input")), QStringLiteral("someone@example.com"));
        QCOMPARE(ui.textOf(QStringLiteral("login-password-input")), QStringLiteral("p@ss word+1"));
    }

    void goodLoginLandsOnTheDashboardAlone_data() {
        QTest::addColumn<QString>("status");
        QTest::newRow("subscription refreshed") << "";
        // A refresh that fails with a status still completes, so the sign-in has to go through in
        // this row as well.
        QTest::newRow("subscription refresh failed") << "The server encountered an error (code 500).";
    }
    void goodLoginLandsOnTheDashboardAlone() {
        QFETCH(QString, status);
        // Has to come after init(), which resets the probe.
        g_probe.status = status;
        ToastLog toasts;
        AuthUi ui;
        // The QPointer turns null when the item is destroyed, which later proves that the screen
        // was removed and not just covered.
        QPointer<QQuickItem> login = ui.openLogin();
        QVERIFY(login);
        // The sign-in page lies on top of another page here. After the login the depth must be 1,
        // so going back cannot lead to either of them.
        QCOMPARE(Navigator::instance()->depth(), 2);
        ui.type(QStringLiteral("login-email"), m_backend.account().email);
        ui.type(QStringLiteral("login-password"), m_backend.account().password);
        // Together with nowMs() after the login this brackets the stored time, without assuming
        // how long the login takes.
        const qint64 before = nowMs();
        ui.tap(QStringLiteral("login-submit"));

        QTRY_COMPARE(Navigator::instance()->currentPath(), QStringLiteral("/dashboard"));
        // The path may change before the page transition has ended, so the depth is compared only
        // once the stack is at rest.
        ui.waitStackIdle();
        QCOMPARE(Navigator::instance()->depth(), 1);
        QTRY_VERIFY(login.isNull()); // the sign-in screen is gone, nothing lies below
        QVERIFY(ui.item(QStringLiteral("dashboard-stub")));

        const QString token = m_backend.account().authData;
        QCOMPARE(readEncryptedString(QString::fromLatin1(prefs::kAuthData)), std::optional<QString>(token));
        // A missing entry becomes 0, which lies before the start time and so fails the range
        // check.
        const qint64 loginTime = readIntPref(QString::fromLatin1(prefs::kTimeLogin)).value_or(0);
        QVERIFY(loginTime >= before && loginTime <= nowMs());
        QCOMPARE(readBoolPref(QString::fromLatin1(prefs::kIsLoginWeb)), true);
        // The refresh ran once, after the token was stored and before the account counted as signed in.
        QCOMPARE(g_probe.calls, 1);
        QCOMPARE(g_probe.tokenAtCall, std::optional<QString>(token));
        QCOMPARE(g_probe.signedInAtCall, false);

        QVERIFY(toasts.contains(ToastType::success, QStringLiteral("Login Successfully")));
        // The status of a failed refresh is shown as an info toast after the success toast, not as
        // a failed login.
        if (!status.isEmpty())
            QCOMPARE(toasts.entries.last(), std::pair(ToastType::info, status));
        QCOMPARE(Navigator::instance()->modalCount(), 0);
    }

    void appRefreshStoresTheSubscriptionBeforeTheDashboard() {
        // An empty fetcher selects the real refresh, which sends its requests to the fake backend.
        setSubscriptionFetcher({}); // the app's own subscription refresh
        QVERIFY(
            QCoro::waitFor(PreferenceStore::instance()->remove(QString::fromLatin1(prefs::kSubscribeInfo))));
        ToastLog toasts;
        AuthUi ui;
        QVERIFY(ui.openLogin());
        ui.type(QStringLiteral("login-email"), m_backend.account().email);
        ui.type(QStringLiteral("login-password"), m_backend.account().password);
        ui.tap(QStringLiteral("login-submit"));
        // The real refresh makes requests of its own before the dashboard opens, hence the longer
        // wait.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentPath(), QStringLiteral("/dashboard"), 10000);
        // Parses with exceptions turned off. A missing entry becomes an empty text, which yields a
        // discarded value; is_object() is then false and the test fails normally instead of
        // throwing.
        const json info = json::parse(
            readEncryptedString(QString::fromLatin1(prefs::kSubscribeInfo)).value_or(QString()).toStdString(),
            nullptr, false);
        QVERIFY(info.is_object() && info.contains("subscribe_url") && info.contains("time"));
        QVERIFY(!m_backend.requestsTo(QString::fromLatin1(api::kGetSubscribe)).isEmpty());
        QVERIFY(toasts.contains(ToastType::info, QStringLiteral("Getting Server...")));
    }

    void noCompletionKeepsTheSignInScreen() {
        g_probe.callDone = false;
        AuthUi ui;
        QVERIFY(ui.openLogin());
        ui.type(QStringLiteral("login-email"), m_backend.account().email);
        ui.type(QStringLiteral("login-password"), m_backend.account().password);
        ui.tap(QStringLiteral("login-submit"));
        QTRY_COMPARE(g_probe.calls, 1);
        // The probe sleeps for 20 ms, so after 100 ms it has long returned and a move to the
        // dashboard would have shown.
        QTest::qWait(100);
        QCOMPARE(Navigator::instance()->currentPath(), QStringLiteral("/login"));
        // The token was stored before the refresh and stays there, but the account does not count
        // as signed in: that flag waits for onDone.
        QVERIFY(readEncryptedString(QString::fromLatin1(prefs::kAuthData)).has_value());
        QCOMPARE(readBoolPref(QString::fromLatin1(prefs::kIsLoginWeb), true), false);
        // The button is free again, so the user can start another attempt.
        QCOMPARE(ui.formOf(QStringLiteral("login-screen"))->property("loading").toBool(), false);
    }

    // Each row is an answer the backend delivers without an error but that holds no usable token.
    // A completely empty answer has a message of its own; the others share one.
    void answersThatAreNoLogin_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("The received data is invalid.");
        QTest::newRow("empty answer")
            << QByteArray() << "Please check your login details or try again later.";
        QTest::newRow("no data") << QByteArray(R"({"message":"ok"})") << invalid;
        QTest::newRow("data without a token") << QByteArray(R"({"data":{"token":"x"}})") << invalid;
        // The entry is present and is a text, but an empty token is no login either.
        QTest::newRow("empty token") << QByteArray(R"({"data":{"auth_data":""}})") << invalid;
        // A number in place of the text must be refused, not turned into "42".
        QTest::newRow("token not a text") << QByteArray(R"({"data":{"auth_data":42}})") << invalid;
        QTest::newRow("a list") << QByteArray(R"([1,2])") << invalid;
    }
    void answersThatAreNoLogin() {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // An empty row asks for the answer without content; the other bodies are sent as JSON.
        m_backend.setAnswer(loginPath(), body.isEmpty() ? FakeAnswer::empty()
                                                        : FakeAnswer::text(body, "application/json"));
        AuthUi ui;
        QVERIFY(ui.openLogin());
        ui.type(QStringLiteral("login-email"), m_backend.account().email);
        ui.type(QStringLiteral("login-password"), m_backend.account().password);
        ui.tap(QStringLiteral("login-submit"));
        QTRY_VERIFY(ui.shown(QStringLiteral("message-title")));
        QCOMPARE(ui.textOf(QStringLiteral("message-title")), QStringLiteral("Login Failed"));
        QCOMPARE(ui.textOf(QStringLiteral("message-text")), message);
        // Nothing from the bad answer may be stored, and the refresh must not run.
        QCOMPARE(readEncryptedString(QString::fromLatin1(prefs::kAuthData)), std::nullopt);
        QCOMPARE(g_probe.calls, 0);
        QCOMPARE(Navigator::instance()->currentPath(), QStringLiteral("/login"));
    }

    void busyButtonAndDoneActionSendOnce() {
        FakeAnswer slow =
            FakeAnswer::json({{"data", {{"auth_data", m_backend.account().authData.toStdString()}}}});
        // Holds the answer back for 400 ms, so the form is still busy while the test clicks and
        // presses Return again.
        slow.delayMs = 400;
        m_backend.setAnswer(loginPath(), slow);
        AuthUi ui;
        QVERIFY(ui.openLogin());
        ui.type(QStringLiteral("login-email"), m_backend.account().email);
        ui.type(QStringLiteral("login-password"), m_backend.account().password);
        QTest::keyClick(&ui.view->window, Qt::Key_Return); // the password field's done action
        QObject* form = ui.formOf(QStringLiteral("login-screen"));
        // The second attempts count only once the first request is under way, so the busy state is
        // awaited first.
        QTRY_VERIFY(form->property("loading").toBool());
        QQuickItem* button = ui.item(QStringLiteral("login-submit"));
        QVERIFY(!button->isEnabled());
        click(button);
        // The done action does not go through the button, so it needs its own guard against a
        // second request.
        QTest::keyClick(&ui.view->window, Qt::Key_Return);
        QTRY_COMPARE(Navigator::instance()->currentPath(), QStringLiteral("/dashboard"));
        // One request although there were three attempts: Return, the click and Return again.
        QCOMPARE(m_backend.requestsTo(loginPath()).size(), 1);
    }

    void eyeShowsAndHidesWithoutLosingText() {
        AuthUi ui;
        QVERIFY(ui.openLogin());
        ui.type(QStringLiteral("login-password"), QStringLiteral("secret-pass"));
        QQuickItem* input = ui.item(QStringLiteral("login-password-input"));
        QCOMPARE(input->property("echoMode").toInt(), 2); // TextInput.Password
        // One bullet (U+2022) for each of the 11 characters in "secret-pass".
        QCOMPARE(input->property("displayText").toString(), QString(11, QChar(0x2022)));
        ui.tap(QStringLiteral("login-password-visibility"));
        // 0 is TextInput.Normal, which shows the text as typed.
        QTRY_COMPARE(input->property("echoMode").toInt(), 0);
        QCOMPARE(input->property("displayText").toString(), QStringLiteral("secret-pass"));
        ui.tap(QStringLiteral("login-password-visibility"));
        QTRY_COMPARE(input->property("echoMode").toInt(), 2);
        // Compares the real text and not displayText, which holds bullets again by now.
        QCOMPARE(input->property("text").toString(), QStringLiteral("secret-pass"));
    }

    void linksOpenTheOtherFormsAsModalPages() {
        AuthUi ui;
        QVERIFY(ui.openLogin());
        ui.tap(QStringLiteral("login-register"));
        ui.waitModalShown(QStringLiteral("register-screen"));
        QCOMPARE(Navigator::instance()->modalCount(), 1);
        ui.tap(QStringLiteral("register-login-now"));
        // The closing page still lies over the sign-in form, so it has to be gone before the next
        // link below it can be tapped.
        QTRY_VERIFY(!ui.item(QStringLiteral("register-screen")));
        ui.tap(QStringLiteral("login-forgot-password"));
        ui.waitModalShown(QStringLiteral("forgot-screen"));
        ui.tap(QStringLiteral("forgot-back-to-login"));
        QTRY_VERIFY(!ui.item(QStringLiteral("forgot-screen")));
        QCOMPARE(Navigator::instance()->currentPath(), QStringLiteral("/login"));
    }

    void keyboardWalksTheFormInReadingOrder() {
        AuthUi ui;
        QVERIFY(ui.openLogin());
        QTRY_VERIFY(ui.item(QStringLiteral("login-email-input"))->hasActiveFocus());
        // The names stand in the order Tab has to reach them. The last is the field the walk began
        // with, so the focus must also wrap around.
        for (const char* name : {"login-password-input", "login-password-visibility", "login-forgot-password",
                                 "login-submit", "login-register", "login-email-input"}) {
            QTest::keyClick(&ui.view->window, Qt::Key_Tab);
            // Passes the name as the failure text, otherwise a failing loop would not tell which
            // control missed the focus.
            QVERIFY2(ui.item(QString::fromLatin1(name))->hasActiveFocus(), name);
        }

        // The registration opens with its first field focused; Escape closes it and the
        // sign-in form has the keyboard again.
        ui.tap(QStringLiteral("login-register"));
        ui.waitModalShown(QStringLiteral("register-screen"));
        QTRY_VERIFY(ui.item(QStringLiteral("register-email-input"))->hasActiveFocus());
        QTest::keyClick(&ui.view->window, Qt::Key_Escape);
        // The modal count drops at once, while the page item itself may take a little longer to
        // vanish; only that is waited for.
        QCOMPARE(Navigator::instance()->modalCount(), 0);
        QTRY_VERIFY(!ui.item(QStringLiteral("register-screen")));
        QVERIFY(ui.view->window.activeFocusItem());
    }

    void formIsACentredColumnInAWideWindow() {
        AuthUi ui(1920, 1080);
        QVERIFY(ui.openLogin());
        QQuickItem* field = ui.item(QStringLiteral("login-email"));
        QQuickItem* button = ui.item(QStringLiteral("login-submit"));
        QCOMPARE(field->width(), 480.0);
        QCOMPARE(button->width(), field->width()); // the button's edges are the fields' edges
        const QPointF left = field->mapToScene(QPointF(0, 0));
        // The column is centred on the window: (1920 - 480) / 2 = 720 on the left, and the same on
        // the right.
        QCOMPARE(left.x(), (1920 - 480) / 2.0);
        // With equal width and the same left edge, the right edges match too.
        QCOMPARE(button->mapToScene(QPointF(0, 0)).x(), left.x());
    }

    void everyControlIsNamed() {
        AuthUi ui;
        QVERIFY(ui.openLogin());
        for (const char* name : {"login-email-input", "login-password-input", "login-password-visibility",
                                 "login-forgot-password", "login-submit", "login-register"}) {
            QQuickItem* control = ui.item(QString::fromLatin1(name));
            // item() yields null for an unknown name, so this check has to come before the control
            // is used.
            QVERIFY2(control, name);
            // Accessible.name is an attached property, which property() cannot read. QQmlProperty
            // needs the item's own QML context to resolve the name Accessible.
            const QQmlProperty accessibleName(control, QStringLiteral("Accessible.name"),
                                              qmlContext(control));
            QVERIFY2(!accessibleName.read().toString().isEmpty(), name);
        }
    }
};

// Supplies main() for this test program. The moc include below is needed because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
