// The registration screen as real QML against the fake HTTPS backend: captcha off
// (the in-app form registers), captcha on (the browser link through the URL
// launcher seam, REGISTER refused), a configuration that cannot be read (retry),
// the checks before any request, and a refused registration.

#include "AccountServices.h"
#include "AuthUiFixture.h"

using namespace quolva;
using namespace quolva::test;
using namespace quolva::testing;
using json = nlohmann::ordered_json;

namespace {

QString registerPath() {
    return QString::fromLatin1(api::kRegister);
}

// What the URL opener was asked to open, and what it reports back. Setting succeed to false plays
// a system that cannot start a browser; the address is recorded either way.
struct OpenedLinks {
    QList<QUrl> urls;
    bool succeed = true;
};

} // namespace

// Each test opens its own window on one shared backend. Whatever a test changes on that backend or
// in the stored entries has to be undone in init(), which runs before each data row as well.
class TestRegisterScreen : public QObject {
    Q_OBJECT

private:
    FakeBackend m_backend;
    OpenedLinks m_links;

    // The sign-in screen, then its Register link, until the captcha check is over.
    void openRegistration(AuthUi& ui) {
        // A failing QVERIFY in a helper returns from the helper only. The failure is recorded, but
        // the calling test goes on with its next line.
        QVERIFY(ui.openLogin());
        ui.tap(QStringLiteral("login-register"));
        ui.waitModalShown(QStringLiteral("register-screen"));
        QObject* form = ui.formOf(QStringLiteral("register-screen"));
        QVERIFY(form);
        // Waits for the check to end, not for it to succeed, so tests with captcha off, captcha on
        // and an unreadable configuration can all start here.
        QTRY_VERIFY(!form->property("configLoading").toBool());
    }

    // Types into the fields from top to bottom. An empty string means the field is not touched at
    // all, whereas a string of blanks is typed; checksComeBeforeAnyRequest uses both cases for the
    // e-mail.
    void fillForm(AuthUi& ui, const QString& email, const QString& password, const QString& confirm,
                  const QString& invite = QString()) {
        if (!email.isEmpty())
            ui.type(QStringLiteral("register-email"), email);
        if (!password.isEmpty())
            ui.type(QStringLiteral("register-password"), password);
        if (!confirm.isEmpty())
            ui.type(QStringLiteral("register-confirm"), confirm);
        if (!invite.isEmpty())
            ui.type(QStringLiteral("register-invite"), invite);
    }

private Q_SLOTS:
    void initTestCase() { AuthUi::setUpProgram(m_backend); }

    void init() {
        m_backend.clearRequests();
        m_backend.clearSwitches();
        // The captcha flag belongs to the backend's account and is set directly by a test, so it
        // is put back here on its own.
        m_backend.account().captchaEnabled = false;
        // Starts without a stored session, so captchaOffRegistersInTheApp can tell that
        // registering stored nothing.
        AuthUi::clearSignInEntries();
        m_links = OpenedLinks{};
    }

    void captchaOffRegistersInTheApp() {
        ToastLog toasts;
        AuthUi ui;
        openRegistration(ui);
        // The second configuration path is a fallback: when the first one answers, it is not
        // asked.
        QCOMPARE(m_backend.requestsTo(QString::fromLatin1(api::kGuestConfigV1)).size(), 1);
        QVERIFY(m_backend.requestsTo(QString::fromLatin1(api::kGuestConfigV3)).isEmpty());
        QVERIFY(!ui.shown(QStringLiteral("register-retry-captcha")));
        QVERIFY(!ui.shown(QStringLiteral("registration-browser-fallback-button")));

        fillForm(ui, QStringLiteral(" new@example.com "), QStringLiteral("new pass 1"),
                 QStringLiteral("new pass 1"), QStringLiteral(" INV42 "));
        ui.tap(QStringLiteral("register-terms"));
        // The submit tap is held back until the form has taken the tick, otherwise the terms check
        // could refuse it.
        QTRY_VERIFY(ui.formOf(QStringLiteral("register-screen"))->property("termsAccepted").toBool());
        ui.tap(QStringLiteral("register-submit"));

        QTRY_VERIFY(toasts.contains(ToastType::success, QStringLiteral("Registration successful")));
        // The page closes by itself after success, which leaves no modal and the sign-in screen
        // underneath.
        QTRY_VERIFY(!ui.item(QStringLiteral("register-screen")));
        QCOMPARE(Navigator::instance()->modalCount(), 0);
        const QList<RecordedRequest> sent = m_backend.requestsTo(registerPath());
        QCOMPARE(sent.size(), 1);
        // Compared as raw bytes, so the order of the members counts too. email_code is sent as an
        // empty string even though this test never fills such a field.
        QCOMPARE(sent[0].body, QByteArray(R"({"email":"new@example.com","password":"new pass 1",)"
                                          R"("email_code":"","invite_code":"INV42"})"));
        // Nothing is signed in or stored.
        QCOMPARE(readEncryptedString(QString::fromLatin1(prefs::kAuthData)), std::nullopt);
        QCOMPARE(readEncryptedString(QString::fromLatin1(prefs::kEmail)), std::nullopt);
        QCOMPARE(Navigator::instance()->currentPath(), QStringLiteral("/login"));
    }

    // The whole form from the keyboard: Enter moves from field to field (past the eye
    // buttons) and on from the last one; no field sends the form, its button does.
    void enterWalksTheFieldsAndTheButtonSubmits() {
        ToastLog toasts;
        AuthUi ui;
        openRegistration(ui);
        // Ticked before the walk through the fields, so that the button at the end is not refused
        // for the terms and the tap does not move the focus halfway.
        ui.tap(QStringLiteral("register-terms"));
        const QStringList fields = {QStringLiteral("register-email"), QStringLiteral("register-password"),
                                    QStringLiteral("register-confirm"), QStringLiteral("register-invite")};
        // Same order as the fields. The invite code stays empty, which shows that Enter also moves
        // on from a field without text.
        const QStringList texts = {QStringLiteral("keys@example.com"), QStringLiteral("key pass 1"),
                                   QStringLiteral("key pass 1"), QString()};
        // The focus is set by hand this once; from here on it moves by key presses alone.
        ui.item(fields[0] + QStringLiteral("-input"))->forceActiveFocus();
        for (int i = 0; i < fields.size(); ++i) {
            QQuickItem* input = ui.item(fields[i] + QStringLiteral("-input"));
            // From the second field on, this proves that Enter in the previous field moved the
            // focus here and not to an eye button in between.
            QVERIFY2(input->hasActiveFocus(), qPrintable(fields[i]));
            ui.typeKeys(texts[i]);
            QCOMPARE(input->property("text").toString(), texts[i]);
            QVERIFY(m_backend.requestsTo(registerPath()).isEmpty());
            QTest::keyClick(&ui.view->window, Qt::Key_Return);
        }
        QVERIFY(!ui.item(fields.last() + QStringLiteral("-input"))->hasActiveFocus());
        // Gives a request wrongly started by the last Enter time to reach the backend before the
        // list is checked.
        QTest::qWait(50);
        QVERIFY(m_backend.requestsTo(registerPath()).isEmpty());
        QQuickItem* submit = ui.item(QStringLiteral("register-submit"));
        // Tabs until the button has the focus, so the test does not fix how many stops lie
        // between. The limit of 6 ends the loop if the button is never reached.
        for (int tabs = 0; tabs < 6 && !submit->hasActiveFocus(); ++tabs)
            QTest::keyClick(&ui.view->window, Qt::Key_Tab);
        QVERIFY(submit->hasActiveFocus());
        QTest::keyClick(&ui.view->window, Qt::Key_Return);
        QTRY_VERIFY(toasts.contains(ToastType::success, QStringLiteral("Registration successful")));
        const QList<RecordedRequest> sent = m_backend.requestsTo(registerPath());
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent[0].body.contains(R"("email":"keys@example.com")"));
    }

    void secondConfigPathServesWhenTheFirstFails() {
        // The first path answers 404 and the second says captcha is off, with the flag given as
        // the number 0. The form must then register as if the first path had worked.
        m_backend.failWith(QString::fromLatin1(api::kGuestConfigV1), 404);
        m_backend.setAnswer(QString::fromLatin1(api::kGuestConfigV3),
                            FakeAnswer::json({{"data", {{"is_recaptcha", 0}}}}));
        AuthUi ui;
        openRegistration(ui);
        QCOMPARE(m_backend.requestsTo(QString::fromLatin1(api::kGuestConfigV3)).size(), 1);
        fillForm(ui, QStringLiteral("other@example.com"), QStringLiteral("12345678"),
                 QStringLiteral("12345678"));
        ui.tap(QStringLiteral("register-terms"));
        ui.tap(QStringLiteral("register-submit"));
        QTRY_COMPARE(m_backend.requestsTo(registerPath()).size(), 1);
        // An invite code left empty is sent as "".
        QCOMPARE(m_backend.requestsTo(registerPath())[0].json().value("invite_code", "?"), std::string());
    }

    void captchaOnSendsTheUserToTheBrowser() {
        // Set before the screen opens, because the configuration is read at that moment.
        m_backend.account().captchaEnabled = true;
        // The result is read from m_links at each call, so the test can make a later tap fail
        // without installing another opener.
        setUrlOpener([this](const QUrl& url) {
            m_links.urls << url;
            return m_links.succeed;
        });
        ToastLog toasts;
        AuthUi ui;
        openRegistration(ui);
        QVERIFY(ui.shown(QStringLiteral("registration-browser-fallback-button")));
        QCOMPARE(
            ui.textOf(QStringLiteral("registration-browser-notice")),
            QStringLiteral("This platform does not support in-app captcha. Please create an account on a "
                           "browser and come back to log in."));

        // The form is filled in correctly and the terms are accepted, so captcha is the one reason
        // left to refuse it.
        fillForm(ui, QStringLiteral("new@example.com"), QStringLiteral("12345678"),
                 QStringLiteral("12345678"));
        ui.tap(QStringLiteral("register-terms"));
        ui.tap(QStringLiteral("register-submit"));
        QTRY_COMPARE(toasts.lastText(),
                     QStringLiteral("This device does not support captcha. Please register on a browser."));
        QTest::qWait(50);
        QVERIFY(m_backend.requestsTo(registerPath()).isEmpty());

        ui.tap(QStringLiteral("registration-browser-fallback-button"));
        // The address is the backend's base URL with the register page in the fragment, after the
        // "#". Comparing the whole list also shows that one tap opens one link.
        QCOMPARE(m_links.urls, QList<QUrl>{QUrl(m_backend.baseUrl() + QStringLiteral("/#/register"))});
        QVERIFY(!toasts.contains(ToastType::err, QStringLiteral("Cannot open browser")));

        m_links.succeed = false;
        ui.tap(QStringLiteral("registration-browser-fallback-button"));
        // The second attempt was made and recorded although it failed, so the error toast comes
        // from the opener's answer and not from a check before it.
        QCOMPARE(m_links.urls.size(), 2);
        QCOMPARE(toasts.entries.last(), std::pair(ToastType::err, QStringLiteral("Cannot open browser")));
        QVERIFY(ui.item(QStringLiteral("register-screen"))); // the page stays
    }

    void registerWaitsForTheCaptchaCheck() {
        // The configuration request gets no answer, so the check stays unfinished.
        // openRegistration() waits for its end and would time out, which is why its first steps
        // are repeated here.
        m_backend.stall(QString::fromLatin1(api::kGuestConfigV1));
        ToastLog toasts;
        AuthUi ui;
        QVERIFY(ui.openLogin());
        ui.tap(QStringLiteral("login-register"));
        ui.waitModalShown(QStringLiteral("register-screen"));
        QVERIFY(ui.shown(QStringLiteral("register-captcha-loading")));
        fillForm(ui, QStringLiteral("new@example.com"), QStringLiteral("12345678"),
                 QStringLiteral("12345678"));
        ui.tap(QStringLiteral("register-terms"));
        ui.tap(QStringLiteral("register-submit"));
        QTRY_COMPARE(toasts.lastText(), QStringLiteral("Checking captcha request..."));
        // Shown as information, not as an error: the user just has to wait.
        QCOMPARE(toasts.entries.last().first, ToastType::info);
        QVERIFY(m_backend.requestsTo(registerPath()).isEmpty());
    }

    void unreadableConfigOffersRetry_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("no flag") << QByteArray(R"({"data":{"tos_url":null}})");
        // Captcha switched on without a site key counts as unreadable, not as captcha on, so retry
        // is offered and the browser button is not.
        QTest::newRow("captcha on without a site key") << QByteArray(R"({"data":{"is_recaptcha":1}})");
        QTest::newRow("not JSON") << QByteArray("<html></html>");
    }
    void unreadableConfigOffersRetry() {
        QFETCH(QByteArray, answer);
        // Both paths get the bad answer, since a readable one from the second path would stand in
        // for the first. The HTML row is sent as application/json too, so the body itself has to
        // be found unreadable.
        for (const char* path : {api::kGuestConfigV1, api::kGuestConfigV3})
            m_backend.setAnswer(QString::fromLatin1(path), FakeAnswer::text(answer, "application/json"));
        ToastLog toasts;
        AuthUi ui;
        openRegistration(ui);
        QTRY_VERIFY(ui.shown(QStringLiteral("register-retry-captcha")));
        QVERIFY(!ui.shown(QStringLiteral("registration-browser-fallback-button")));
        QVERIFY(toasts.contains(ToastType::err, QStringLiteral("Cannot check captcha. Please try again.")));
        QObject* form = ui.formOf(QStringLiteral("register-screen"));
        // Just the start is compared, because the cause after the colon can differ from row to
        // row.
        QVERIFY(form->property("configError")
                    .toString()
                    .startsWith(QStringLiteral("Unable to load registration config: ")));

        fillForm(ui, QStringLiteral("new@example.com"), QStringLiteral("12345678"),
                 QStringLiteral("12345678"));
        ui.tap(QStringLiteral("register-terms"));
        // Loading already showed a toast with the same words. Without emptying the log, the check
        // below could not tell whether submitting showed one of its own.
        toasts.entries.clear();
        ui.tap(QStringLiteral("register-submit"));
        QTRY_COMPARE(toasts.entries.size(), 1);
        QCOMPARE(toasts.entries.last(),
                 std::pair(ToastType::err, QStringLiteral("Cannot check captcha. Please try again.")));
        QVERIFY(m_backend.requestsTo(registerPath()).isEmpty());

        // The backend mends itself: RETRY loads the configuration again and the form registers.
        m_backend.clearSwitches();
        ui.tap(QStringLiteral("register-retry-captcha"));
        // configLoading is false before the tap as well, so it proves nothing alone. The error
        // text becoming empty is what shows that the second load succeeded.
        QTRY_VERIFY(!form->property("configLoading").toBool() &&
                    form->property("configError").toString().isEmpty());
        QVERIFY(!ui.shown(QStringLiteral("register-retry-captcha")));
        // Nothing is typed or ticked again: the values entered before the retry must have survived
        // it for this request to be sent.
        ui.tap(QStringLiteral("register-submit"));
        QTRY_COMPARE(m_backend.requestsTo(registerPath()).size(), 1);
    }

    // The fields are e-mail, password and confirmation, with the errors in the same order; ""
    // means no message. An empty toast means that none may appear.
    void checksComeBeforeAnyRequest_data() {
        QTest::addColumn<bool>("terms");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("toast");
        // The terms toast does not cut the field checks short: the e-mail message has to appear
        // with it.
        QTest::newRow("no terms, empty e-mail: both shown")
            << false << QStringList{"", "12345678", "12345678"} << QStringList{"Please enter email", "", ""}
            << "You must agree to the terms of service";
        QTest::newRow("no terms, form fine")
            << false << QStringList{"a@b.c", "12345678", "12345678"} << QStringList{"", "", ""}
            << "You must agree to the terms of service";
        // "abc" has 3 of the 8 characters needed. An empty confirmation gets its own message
        // instead of the one for passwords that differ.
        QTest::newRow("short password, empty confirmation")
            << true << QStringList{"a@b.c", "abc", ""}
            << QStringList{"", "Password must be at least 8 characters", "Please confirm password"} << "";
        // The confirmation is compared even when the password is empty: "x" differs from "", so
        // both fields show a message.
        QTest::newRow("empty password")
            << true << QStringList{"a@b.c", "", "x"}
            << QStringList{"", "Please enter password", "Passwords do not match"} << "";
        QTest::newRow("blank e-mail is empty once trimmed")
            << true << QStringList{"   ", "12345678", "12345678"} << QStringList{"Please enter email", "", ""}
            << "";
    }
    void checksComeBeforeAnyRequest() {
        QFETCH(bool, terms);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, errors);
        QFETCH(QString, toast);
        ToastLog toasts;
        AuthUi ui;
        openRegistration(ui);
        fillForm(ui, fields[0], fields[1], fields[2]);
        if (terms)
            ui.tap(QStringLiteral("register-terms"));
        // Drops anything shown while the screen was opening, so the log can be compared as a whole
        // after submitting.
        toasts.entries.clear();
        ui.tap(QStringLiteral("register-submit"));
        // Where no e-mail error is expected this poll passes at once, so the comparisons after it
        // rely on the checks having run by the time the tap returns.
        QTRY_COMPARE(ui.errorOf(QStringLiteral("register-email")), errors[0]);
        QCOMPARE(ui.errorOf(QStringLiteral("register-password")), errors[1]);
        QCOMPARE(ui.errorOf(QStringLiteral("register-confirm")), errors[2]);
        if (toast.isEmpty())
            QVERIFY(toasts.entries.isEmpty());
        else
            QCOMPARE(toasts.entries, (QList{std::pair(ToastType::err, toast)}));
        QTest::qWait(50);
        QVERIFY(m_backend.requestsTo(registerPath()).isEmpty());

        // Editing a field clears its message only.
        if (!errors[0].isEmpty()) {
            ui.type(QStringLiteral("register-email"), QStringLiteral("x@y.z"));
            QCOMPARE(ui.errorOf(QStringLiteral("register-email")), QString());
            QCOMPARE(ui.errorOf(QStringLiteral("register-password")), errors[1]);
        }
    }

    void refusedRegistrationKeepsTheForm() {
        ToastLog toasts;
        AuthUi ui;
        openRegistration(ui);
        // The backend's own account supplies the e-mail, so the address is already taken. The
        // other fields are valid, which lets the form pass its own checks and reach the service.
        fillForm(ui, m_backend.account().email, QStringLiteral("12345678"), QStringLiteral("12345678"));
        ui.tap(QStringLiteral("register-terms"));
        ui.tap(QStringLiteral("register-submit"));
        // The toast joins the failed action, the general text for code 400 and, after the dash,
        // the service's own reason.
        QTRY_COMPARE(
            toasts.lastText(),
            QStringLiteral("Registration failed - Invalid request (code 400). \u2014 Email already exists"));
        QCOMPARE(toasts.entries.last().first, ToastType::err);
        QObject* form = ui.formOf(QStringLiteral("register-screen"));
        // The toast can come before the form is released, so the end of loading is polled for
        // separately.
        QTRY_VERIFY(!form->property("loading").toBool());
        // The user can correct the address and submit again: the page stays open with the e-mail
        // and password still in it.
        QCOMPARE(ui.textOf(QStringLiteral("register-email-input")), m_backend.account().email);
        QCOMPARE(ui.textOf(QStringLiteral("register-password-input")), QStringLiteral("12345678"));
        QVERIFY(ui.item(QStringLiteral("register-screen")));
    }
};

QTEST_MAIN(TestRegisterScreen)
#include "tst_register_screen.moc"
