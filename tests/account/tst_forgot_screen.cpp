// The password reset screen as real QML against the fake HTTPS backend: the Send
// countdown (on a shortened second, so its 60 ticks pass in a blink), a failed
// send, the checks, and a reset whose new password then signs in.

#include "AccountAnswers.h"
#include "AccountServices.h"
#include "AuthUiFixture.h"
#include "ForgotPasswordModel.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace quolva;
using namespace quolva::test;
using namespace quolva::testing;
using namespace std::chrono_literals;

namespace {

// With 8 ms for a "second", the full 60 ticks take about 480 ms. initTestCase() hands this value
// to the model, and the lower bound in the countdown test is computed from it, so the two stay in
// step.
constexpr auto kTick = 8ms;

QString sendPath() {
    return QString::fromLatin1(api::kSendEmailVerify);
}
QString forgetPath() {
    return QString::fromLatin1(api::kForget);
}

// Replaces the subscription refresh that follows a sign-in. It calls onDone without sending a
// request, and that call is what lets the sign-in go on to the dashboard.
QCoro::Task<bool> finishAtOnce(BackendEndpoints, QPointer<QObject>, SubscriptionCallbacks callbacks) {
    callbacks.onDone();
    co_return true;
}

} // namespace

class TestForgotScreen : public QObject {
    Q_OBJECT

private:
    FakeBackend m_backend;
    std::unique_ptr<AccountAnswers> m_answers;
    // Initialised from m_backend, so it has to be declared after it. It keeps the account's first
    // password, because a successful reset changes the one in the backend.
    const QString m_password = m_backend.account().password;

    void openReset(AuthUi& ui) {
        QVERIFY(ui.openLogin());
        ui.tap(QStringLiteral("login-forgot-password"));
        ui.waitModalShown(QStringLiteral("forgot-screen"));
    }

    // The reset screen with the account's e-mail sent a code and the code typed in.
    void openResetWithItsCode(AuthUi& ui) {
        openReset(ui);
        const QString email = m_backend.account().email;
        ui.type(QStringLiteral("forgot-email"), email);
        ui.tap(QStringLiteral("forgot-send"));
        // The send is asynchronous. Typing the code before the backend has issued it would let a
        // reset start with no code on record for this address.
        QTRY_COMPARE(m_answers->codeFor(email), AccountAnswers::issuedCode());
        // The code field is touched last, so it keeps the keyboard.
        // enterLeadsToTheButtonThatConfirms() starts its Enter presses from there.
        ui.type(QStringLiteral("forgot-code"), AccountAnswers::issuedCode());
    }

private Q_SLOTS:
    void initTestCase() {
        AuthUi::setUpProgram(m_backend);
        m_answers = std::make_unique<AccountAnswers>(m_backend);
        ForgotPasswordModel::setCountdownTick(kTick);
    }

    // Runs before each test function. Backend, issued codes and stored sign-in entries are shared
    // by all of them, so each starts from the same state. Without the password line, a test after
    // a successful reset would meet an account whose password is still " fresh1 " or "fresh2".
    void init() {
        m_backend.clearRequests();
        m_backend.clearSwitches();
        m_backend.account().password = m_password;
        m_answers->forgetCodes();
        AuthUi::clearSignInEntries();
    }

    // Records each new countdown value with its label through sendStateChanged, then compares the
    // whole run at the end. That way no single tick has to be caught by polling.
    void sendCountsDownSixtySecondsThenAgain() {
        ToastLog toasts;
        AuthUi ui;
        openReset(ui);
        auto* form = qobject_cast<ForgotPasswordModel*>(ui.formOf(QStringLiteral("forgot-screen")));
        QVERIFY(form);
        QQuickItem* send = ui.item(QStringLiteral("forgot-send"));
        QCOMPARE(send->property("label").toString(), QStringLiteral("Send"));
        QVERIFY(send->isEnabled());

        QList<int> seen;
        QStringList labels;
        bool enabledEarly = false;
        // Starts at the idle value 0, so a signal that comes before the countdown begins adds
        // nothing to the lists.
        int last = form->resendCountdown();
        // Connected before the tap, otherwise the first value, 60, could be missed.
        QObject::connect(form, &ForgotPasswordModel::sendStateChanged, form, [&] {
            // Checked ahead of the duplicate test below, so signals that leave the number
            // unchanged are covered too.
            if (form->resendCountdown() > 0 && form->sendEnabled())
                enabledEarly = true;
            // The signal also reports changes other than the number. Dropping repeats leaves
            // exactly one entry per tick.
            if (form->resendCountdown() == last)
                return;
            last = form->resendCountdown();
            seen << last;
            labels << form->sendLabel();
        });

        ui.type(QStringLiteral("forgot-email"), QStringLiteral("  user@example.com "));
        // Started before the tap, so the measured time also includes the request. It can only be
        // longer than the countdown itself, which keeps the lower bound valid.
        QElapsedTimer clock;
        clock.start();
        ui.tap(QStringLiteral("forgot-send"));
        QTRY_VERIFY(!seen.isEmpty());
        QCOMPARE(seen.first(), 60);
        QCOMPARE(toasts.entries.last(),
                 std::pair(ToastType::success, QStringLiteral("Verification code sent")));
        QCOMPARE(m_backend.requestsTo(sendPath()).size(), 1);
        // The spaces typed around the address are gone from the body. The comparison is byte for
        // byte, so the order of the keys counts as well.
        QCOMPARE(m_backend.requestsTo(sendPath())[0].body,
                 QByteArray(R"({"email":"user@example.com","recaptcha_data":""})"));
        // Only the start of the label is compared, since ticks go on during these checks and the
        // number may already be below 60.
        QVERIFY(send->property("label").toString().startsWith(QStringLiteral("Send (")));
        QVERIFY(!send->isEnabled());

        // Taps during the countdown ask for nothing.
        click(send);
        // Calls the model directly, past the disabled button: the model itself has to refuse while
        // the countdown runs.
        form->sendCode();
        // A tap on the disabled button is no tap on the barrier below the page.
        QCOMPARE(Navigator::instance()->modalCount(), 1);

        QTRY_COMPARE_WITH_TIMEOUT(form->resendCountdown(), 0, 5000);
        // Sixty ticks of one "second" each: never early.
        QVERIFY2(clock.elapsed() >= 59 * kTick.count(), qPrintable(QString::number(clock.elapsed())));
        QList<int> expected;
        // Gives 61 values, since both the starting 60 and the final 0 are reported.
        for (int s = 60; s >= 0; --s)
            expected << s;
        QCOMPARE(seen, expected);
        QCOMPARE(labels.first(), QStringLiteral("Send (60s)"));
        // Entry i belongs to the value 60 - i, so 18 gives 42 and 59 gives 1. The entry for 0 is
        // the plain label without a number.
        QCOMPARE(labels[18], QStringLiteral("Send (42s)"));
        QCOMPARE(labels[59], QStringLiteral("Send (1s)"));
        QCOMPARE(labels.last(), QStringLiteral("Send"));
        QVERIFY(!enabledEarly);
        // Still one request, so neither the click nor the direct sendCode() call got through.
        QCOMPARE(m_backend.requestsTo(sendPath()).size(), 1);
        QTRY_VERIFY(send->isEnabled());
        QCOMPARE(send->property("label").toString(), QStringLiteral("Send"));

        // A second send starts again at 60.
        seen.clear();
        // The recorder's last value is 0 by now, so the 60 of the new countdown counts as a change
        // and is recorded.
        ui.tap(QStringLiteral("forgot-send"));
        QTRY_COMPARE(m_backend.requestsTo(sendPath()).size(), 2);
        QTRY_VERIFY(!seen.isEmpty());
        QCOMPARE(seen.first(), 60);
    }

    // Uses the model alone, without a screen, so the test decides when it is destroyed.
    void countdownRestartsAndStopsWithTheScreen() {
        ForgotPasswordModel::setCountdownTick(1000ms); // the real second
        auto* form = new ForgotPasswordModel;
        QPointer<ForgotPasswordModel> alive(form);
        form->startResendCountdown();
        QCOMPARE(form->resendCountdown(), 60);
        // Far shorter than the 1000 ms tick, so no tick is due between the two starts.
        QTest::qWait(30);
        form->startResendCountdown(); // a restart, not a second timer
        QCOMPARE(form->resendCountdown(), 60);
        QVERIFY(!form->sendEnabled());
        delete form; // closing the screen: no tick may reach it afterwards
        QVERIFY(alive.isNull());
        // The tick is static and outlives the model, so the short one is put back for the tests
        // that follow.
        ForgotPasswordModel::setCountdownTick(kTick);
    }

    void failedSendLeavesSendEnabled() {
        // The server's own text, "mail server down", must not reach the user: field and toast both
        // show the fixed "Failed to send code".
        m_backend.failWith(sendPath(), 500, QStringLiteral("mail server down"));
        ToastLog toasts;
        AuthUi ui;
        openReset(ui);
        auto* form = qobject_cast<ForgotPasswordModel*>(ui.formOf(QStringLiteral("forgot-screen")));
        ui.type(QStringLiteral("forgot-email"), QStringLiteral("user@example.com"));
        ui.tap(QStringLiteral("forgot-send"));
        QTRY_COMPARE(ui.errorOf(QStringLiteral("forgot-email")), QStringLiteral("Failed to send code"));
        QCOMPARE(toasts.entries.last(), std::pair(ToastType::err, QStringLiteral("Failed to send code")));
        // The error may show before the request is fully wound up, hence the wait. After that no
        // countdown may be running, so the user can try again at once.
        QTRY_VERIFY(!form->sending());
        QCOMPARE(form->resendCountdown(), 0);
        QVERIFY(ui.item(QStringLiteral("forgot-send"))->isEnabled());
    }

    void sendWithoutEmailAsksForNothing() {
        AuthUi ui;
        openReset(ui);
        // Blanks alone count as no address.
        ui.type(QStringLiteral("forgot-email"), QStringLiteral("   "));
        ui.tap(QStringLiteral("forgot-send"));
        QTRY_COMPARE(ui.errorOf(QStringLiteral("forgot-email")), QStringLiteral("Please enter email"));
        // Proving that nothing was sent takes some time: a request started by the tap could still
        // be on its way.
        QTest::qWait(50);
        QVERIFY(m_backend.requestsTo(sendPath()).isEmpty());
    }

    // Here all four fields report their errors together, whereas the sign-in form stops at the
    // first one.
    void confirmChecksTheFields() {
        AuthUi ui;
        openReset(ui);
        // Five characters, one below the minimum of 6, and different from the confirmation, so one
        // tap triggers both the length and the mismatch message.
        ui.type(QStringLiteral("forgot-password"), QStringLiteral("12345"));
        ui.type(QStringLiteral("forgot-confirm"), QStringLiteral("54321"));
        ui.tap(QStringLiteral("forgot-submit"));
        QTRY_COMPARE(ui.errorOf(QStringLiteral("forgot-email")), QStringLiteral("Please enter email"));
        QCOMPARE(ui.errorOf(QStringLiteral("forgot-code")), QStringLiteral("Please enter verification code"));
        QCOMPARE(ui.errorOf(QStringLiteral("forgot-password")),
                 QStringLiteral("Password must be at least 6 characters"));
        QCOMPARE(ui.errorOf(QStringLiteral("forgot-confirm")), QStringLiteral("Passwords do not match"));
        // An edit clears the message of its own field only; the e-mail error has to stay.
        ui.type(QStringLiteral("forgot-code"), QStringLiteral("1"));
        QCOMPARE(ui.errorOf(QStringLiteral("forgot-code")), QString());
        QCOMPARE(ui.errorOf(QStringLiteral("forgot-email")), QStringLiteral("Please enter email"));
        QTest::qWait(50);
        QVERIFY(m_backend.requestsTo(forgetPath()).isEmpty());
    }

    void codeFieldTakesDigitsOnly() {
        AuthUi ui;
        openReset(ui);
        QQuickItem* input = ui.item(QStringLiteral("forgot-code-input"));
        click(input);
        // Real key presses, one by one, so each character passes the field's input filter: 1a-2.3
        // leaves 123.
        for (const char c : {'1', 'a', '-', '2', '.', '3'})
            QTest::keyClick(&ui.view->window, c);
        QCOMPARE(input->property("text").toString(), QStringLiteral("123"));
    }

    void resetThenSignInWithTheNewPassword() {
        setSubscriptionFetcher(&finishAtOnce);
        ToastLog toasts;
        AuthUi ui;
        openResetWithItsCode(ui);
        const QString email = m_backend.account().email;
        // The spaces belong to the password and are sent as typed, unlike those around an e-mail
        // address. With them it has 8 characters, which also meets the sign-in form's minimum.
        ui.type(QStringLiteral("forgot-password"), QStringLiteral(" fresh1 "));
        ui.type(QStringLiteral("forgot-confirm"), QStringLiteral(" fresh1 "));
        ui.tap(QStringLiteral("forgot-submit"));
        QTRY_VERIFY(toasts.contains(ToastType::success, QStringLiteral("Password reset successful")));
        QTRY_VERIFY(!ui.item(QStringLiteral("forgot-screen")));
        const QList<RecordedRequest> sent = m_backend.requestsTo(forgetPath());
        QCOMPARE(sent.size(), 1);
        QCOMPARE(
            sent[0].body,
            (QStringLiteral(R"({"email":"%1","password":" fresh1 ","email_code":"%2","recaptcha_data":""})")
                 .arg(email, AccountAnswers::issuedCode())
                 .toUtf8()));
        // The stored sign-in password is not touched by the reset.
        QCOMPARE(readEncryptedString(QString::fromLatin1(prefs::kPassword)), std::nullopt);

        // The old password is refused now, the new one signs in.
        ui.type(QStringLiteral("login-email"), email);
        ui.type(QStringLiteral("login-password"), m_password);
        ui.tap(QStringLiteral("login-submit"));
        QTRY_VERIFY(ui.shown(QStringLiteral("message-title")));
        ui.tap(QStringLiteral("message-close"));
        // The message page lies over the form and has to be gone before the next typing and
        // tapping.
        QTRY_VERIFY(!ui.item(QStringLiteral("message-page")));
        ui.type(QStringLiteral("login-password"), QStringLiteral(" fresh1 "));
        ui.tap(QStringLiteral("login-submit"));
        QTRY_COMPARE(Navigator::instance()->currentPath(), QStringLiteral("/dashboard"));
    }

    // Enter in a field moves to the next field; in the last one to the button, which
    // confirms on Enter: no field sends the form.
    void enterLeadsToTheButtonThatConfirms() {
        ToastLog toasts;
        AuthUi ui;
        openResetWithItsCode(ui);
        QTest::keyClick(&ui.view->window, Qt::Key_Return);
        QVERIFY(ui.item(QStringLiteral("forgot-password-input"))->hasActiveFocus());
        // typeKeys() names no field: the text goes wherever the previous Enter moved the focus.
        ui.typeKeys(QStringLiteral("fresh2"));
        QTest::keyClick(&ui.view->window, Qt::Key_Return);
        QVERIFY(ui.item(QStringLiteral("forgot-confirm-input"))->hasActiveFocus());
        ui.typeKeys(QStringLiteral("fresh2"));
        QTest::keyClick(&ui.view->window, Qt::Key_Return);
        QVERIFY(ui.item(QStringLiteral("forgot-submit"))->hasActiveFocus());
        // The third Enter only focuses the button. The wait gives a wrongly sent request time to
        // arrive before the check.
        QTest::qWait(50);
        QVERIFY(m_backend.requestsTo(forgetPath()).isEmpty());
        QTest::keyClick(&ui.view->window, Qt::Key_Return);
        QTRY_VERIFY(toasts.contains(ToastType::success, QStringLiteral("Password reset successful")));
        QCOMPARE(m_backend.requestsTo(forgetPath()).size(), 1);
    }

    void wrongCodeFailsWithoutDetail() {
        ToastLog toasts;
        AuthUi ui;
        openReset(ui);
        ui.type(QStringLiteral("forgot-email"), m_backend.account().email);
        // No code was requested in this test and init() dropped earlier ones, so the backend has
        // none that could match.
        ui.type(QStringLiteral("forgot-code"), QStringLiteral("999999"));
        ui.type(QStringLiteral("forgot-password"), QStringLiteral("fresh12"));
        ui.type(QStringLiteral("forgot-confirm"), QStringLiteral("fresh12"));
        ui.tap(QStringLiteral("forgot-submit"));
        QTRY_VERIFY(!toasts.entries.isEmpty());
        QCOMPARE(toasts.entries.last(), std::pair(ToastType::err, QStringLiteral("Password reset failed")));
        QVERIFY(ui.item(QStringLiteral("forgot-screen")));
        // The refusal must leave the account as it was, not merely show an error.
        QCOMPARE(m_backend.account().password, m_password);
    }
};

QTEST_MAIN(TestForgotScreen)
#include "tst_forgot_screen.moc"
