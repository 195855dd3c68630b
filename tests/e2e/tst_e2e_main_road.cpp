// The main road as a user travels it, in a real X window: the app (its
// inspectable build) against the demo service, from the first start through the
// language choice and the welcome screen, the sign-in with the demo account, the
// dashboard, a connection in pure proxy mode that carries a request to a local web
// server, the disconnect, the settings screen and the window's close. Each step
// leaves a PNG of the window in <build>/e2e-shots/; the processes' logs go to
// <build>/e2e-shots-run/.

#include "E2eSession.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

using namespace quolva::e2e;
using namespace std::chrono_literals;

namespace {

// Typed at the sign-in and then expected again in the settings screen and, after the logout, in
// the sign-in form.
const QString kEmail = QStringLiteral("demo@quolva.test");
// Its length matters too: signIn() expects one bullet in the masked field for each of its eight
// characters.
const QString kPassword = QStringLiteral("demo1234");

} // namespace

// The slots form one journey and run in the order of their declaration. The first-run screens end
// at the sign-in form, signIn() also stores the proxy mode that connectInProxyMode() relies on,
// the request needs the open connection, and disconnectAgain() closes it. A new step has to leave
// the app on the screen where the next one begins.
class MainRoadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void firstRunScreens();
    void signIn();
    void dashboard();
    void connectInProxyMode();
    void requestThroughTheHttpPort();
    void disconnectAgain();
    void settingsAndSignOut();
    // Has to stay the last step, because the app ends in it and nothing here starts it again.
    void closeTheWindow();
    void cleanupTestCase();

private:
    AppSession m_session;
    // Created in initTestCase() once the session is up, so it is null when the start failed. It
    // runs on this process's event loop and answers while that loop is running.
    std::unique_ptr<WebServer> m_web;
    // The web server's answer body, kept so that the answer received through the proxy can be
    // compared with it.
    QByteArray m_webToken;
    // A step that failed ends the road.
    bool m_stopped = false;
};

// The session comes first, and a failure there returns before the web server is made. Qt Test then
// runs none of the steps, so none of them meets the null m_web.
void MainRoadTest::initTestCase() {
    const QString failure = m_session.start(QStringLiteral("e2e-shots"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // The web server that the request through the connection reaches.
    m_webToken = "quolva-e2e-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    // The body is new in each run, a fixed prefix and a random 64-bit number in hex, so an answer
    // that matches it came from this server and not from another one on the machine or from a
    // cache.
    m_web = std::make_unique<WebServer>(m_webToken);
    // The server asks for port 0, which lets the system pick a free one; the request step reads
    // the real number from port().
    QVERIFY(m_web->listen());
}

// A skip here keeps the step's body from running, so one broken step is reported once and not
// again by its followers.
void MainRoadTest::init() {
    if (m_stopped)
        QSKIP("an earlier step failed");
}

// Acts on a failed step alone; a skipped one does not count as failed, so the picture and the logs
// are those of the step that broke the road. The picture is an attempt: with the app gone, shot()
// returns false and the logs still follow.
void MainRoadTest::cleanup() {
    if (QTest::currentTestFailed()) {
        m_stopped = true;
        m_session.shot(
            QStringLiteral("failed-%1.png").arg(QString::fromLatin1(QTest::currentTestFunction())));
        m_session.reportLogs();
    }
}

void MainRoadTest::firstRunScreens() {
    AppSession& s = m_session;
    // After the first frame and half a second, the language choice, in Vietnamese.
    QVERIFY2(s.waitForTopPage(QStringLiteral("language-screen"), 20000), qPrintable(s.why()));
    // One variable serves the reads of this step. read() writes it on success, and QVERIFY2 leaves
    // the step otherwise, so no comparison sees the value of an earlier read.
    QJsonValue value;
    QVERIFY2(s.read(QStringLiteral("language-screen"), QStringLiteral("selectedCode"), &value),
             qPrintable(s.why()));
    // Nothing has been clicked yet, so this is the app's own choice. It depends on start() having
    // removed the stored preferences.
    QCOMPARE(value.toString(), QStringLiteral("vi"));
    QVERIFY2(s.read(QStringLiteral("language-title"), QStringLiteral("text"), &value), qPrintable(s.why()));
    QCOMPARE(value.toString(), QStringLiteral("Chọn ngôn ngữ"));
    QVERIFY2(s.shot(QStringLiteral("01-language-choice.png")), qPrintable(s.why()));

    QVERIFY2(s.click(QStringLiteral("language-tile-en")), qPrintable(s.why()));
    // The click's reply does not promise that the selection has changed, so the new code is
    // awaited instead of read once.
    QVERIFY2(s.waitFor(QStringLiteral("language-screen"), QStringLiteral("selectedCode"),
                       QStringLiteral("en"), 3000),
             qPrintable(s.why()));
    QVERIFY2(s.shot(QStringLiteral("02-language-english.png")), qPrintable(s.why()));

    QVERIFY2(s.click(QStringLiteral("language-continue")), qPrintable(s.why()));
    QVERIFY2(s.waitForTopPage(QStringLiteral("welcome-screen"), 10000), qPrintable(s.why()));
    QVERIFY2(s.read(QStringLiteral("welcome-login"), QStringLiteral("text"), &value), qPrintable(s.why()));
    // The English label shows that the language chosen one screen earlier has taken hold on the
    // next page.
    QCOMPARE(value.toString(), QStringLiteral("Log In"));
    QVERIFY2(s.shot(QStringLiteral("03-welcome.png")), qPrintable(s.why()));

    QVERIFY2(s.click(QStringLiteral("welcome-login")), qPrintable(s.why()));
    // Waits for the path to be right and the page settled, so that the depth read below is not
    // taken in the middle of the change.
    QVERIFY2(s.waitFor(QStringLiteral("@nav"), QStringLiteral("currentPath"), QStringLiteral("/login"), 10000,
                       true),
             qPrintable(s.why()));
    // Every first-run screen was replaced, so the back action has nowhere to go.
    QVERIFY2(s.read(QStringLiteral("@nav"), QStringLiteral("depth"), &value), qPrintable(s.why()));
    QCOMPARE(value.toInt(), 1);
}

// Picks up at the sign-in form where firstRunScreens() stopped. The fields are filled and read
// back before the submit, so a fault in typing shows here and not as a refused sign-in.
void MainRoadTest::signIn() {
    AppSession& s = m_session;
    QVERIFY2(s.waitForTopPage(QStringLiteral("login-screen"), 10000), qPrintable(s.why()));
    // An empty property and an undefined value leave the shown state as the condition, the same
    // request that waitForShown() sends.
    QVERIFY2(s.waitFor(QStringLiteral("login-email-input"), QString(), QJsonValue::Undefined, 5000),
             qPrintable(s.why()));
    QJsonValue value;
    QVERIFY2(s.read(QStringLiteral("login-title"), QStringLiteral("text"), &value), qPrintable(s.why()));
    QCOMPARE(value.toString(), QStringLiteral("Welcome!"));
    QVERIFY2(s.shot(QStringLiteral("04-sign-in.png")), qPrintable(s.why()));

    QVERIFY2(s.type(QStringLiteral("login-email-input"), kEmail), qPrintable(s.why()));
    QVERIFY2(s.type(QStringLiteral("login-password-input"), kPassword), qPrintable(s.why()));
    // Typing goes through the real field, and the text is read back to prove that it arrived whole
    // and in the right field.
    QVERIFY2(s.read(QStringLiteral("login-email-input"), QStringLiteral("text"), &value),
             qPrintable(s.why()));
    QCOMPARE(value.toString(), kEmail);
    QVERIFY2(s.read(QStringLiteral("login-password-input"), QStringLiteral("text"), &value),
             qPrintable(s.why()));
    QCOMPARE(value.toString(), kPassword);
    QVERIFY2(s.read(QStringLiteral("login-password-input"), QStringLiteral("displayText"), &value),
             qPrintable(s.why()));
    // The text property holds what was typed, while displayText holds what the screen shows: a
    // bullet (U+2022) per character, eight here. Comparing both proves that the field is filled
    // and masked.
    QCOMPARE(value.toString(), QString(kPassword.size(), QChar(0x2022)));
    QVERIFY2(s.shot(QStringLiteral("05-sign-in-filled.png")), qPrintable(s.why()));

    // The connection type that the dashboard's switch will use, through the app's store.
    QVERIFY2(s.ask(inspectorRequest("set-pref", {{QStringLiteral("key"), QStringLiteral("CONNECTION_TYPE")},
                                                 {QStringLiteral("text"), QStringLiteral("proxy")}})),
             qPrintable(s.why()));

    // The preference has to be stored before this point in the road, since the connection made
    // from the dashboard reports its mode and connectInProxyMode() expects proxy.
    QVERIFY2(s.click(QStringLiteral("login-submit")), qPrintable(s.why()));
    // Signing in involves the demo service, hence 40 s instead of the 10 s given to a plain page
    // change.
    QVERIFY2(s.waitFor(QStringLiteral("@nav"), QStringLiteral("currentPath"), QStringLiteral("/dashboard"),
                       40000, true),
             qPrintable(s.why()));
    QVERIFY2(s.read(QStringLiteral("@nav"), QStringLiteral("depth"), &value), qPrintable(s.why()));
    // The dashboard has replaced the sign-in page instead of lying on top of it; otherwise the
    // depth would be 2.
    QCOMPARE(value.toInt(), 1);
}

// Establishes the state before a connection: servers loaded, notices gone, headline at
// Disconnected. The connection step is judged by the change from it.
void MainRoadTest::dashboard() {
    AppSession& s = m_session;
    QJsonValue top;
    QVERIFY2(s.read(QStringLiteral("@top"), QStringLiteral("objectName"), &top), qPrintable(s.why()));
    QCOMPARE(top.toString(), QStringLiteral("dashboard-screen"));
    // The demo subscription's three servers.
    QVERIFY2(s.waitFor(QStringLiteral("dashboard-screen"), QStringLiteral("dashboard.serverCount"), 3, 30000),
             qPrintable(s.why()));
    // Has to precede the step that connects, as a modal page over the dashboard would stand
    // between the click and the switch.
    QVERIFY2(s.dismissStartNotices(QStringLiteral("06a-dashboard-start-notice.png")), qPrintable(s.why()));
    QJsonValue value;
    QVERIFY2(s.read(QStringLiteral("dashboard-headline"), QStringLiteral("text"), &value),
             qPrintable(s.why()));
    // Without this check a headline that reads Connected from the start would let the next step
    // pass with no connection made.
    QCOMPARE(value.toString(), QStringLiteral("Disconnected"));
    QVERIFY2(s.read(QStringLiteral("dashboard-screen"), QStringLiteral("dashboard.hasPlan"), &value),
             qPrintable(s.why()));
    QCOMPARE(value.toBool(), true);
    QVERIFY2(s.shot(QStringLiteral("06-dashboard.png")), qPrintable(s.why()));
}

// Checks the connection from two sides: the texts on the screen and the engine's own report.
// Either could be right while the other is wrong.
void MainRoadTest::connectInProxyMode() {
    AppSession& s = m_session;
    QVERIFY2(s.click(QStringLiteral("dashboard-switch")), qPrintable(s.why()));
    // The headline is awaited before the engine is asked, because the engine's state is read once
    // and would be too early right after the click.
    QVERIFY2(s.waitFor(QStringLiteral("dashboard-headline"), QStringLiteral("text"),
                       QStringLiteral("Connected"), 40000),
             qPrintable(s.why()));
    QJsonObject state;
    QVERIFY2(s.engine(&state), qPrintable(s.why()));
    QCOMPARE(state.value(QStringLiteral("running")).toBool(), true);
    // This is the effect of the preference set in signIn(). Another mode here means that the
    // stored value did not reach the engine.
    QCOMPARE(state.value(QStringLiteral("mode")).toString(), QStringLiteral("proxy"));
    qInfo("connected: SOCKS port %d, HTTP port %d", state.value(QStringLiteral("socksPort")).toInt(),
          state.value(QStringLiteral("httpPort")).toInt());
    // The server's row has its own text, which may follow the headline a little later and so gets
    // a short wait.
    QVERIFY2(s.waitFor(QStringLiteral("dashboard-server-subtitle"), QStringLiteral("text"),
                       QStringLiteral("Connected"), 5000),
             qPrintable(s.why()));
    QVERIFY2(s.shot(QStringLiteral("07-connected.png")), qPrintable(s.why()));
}

// Proves that the connection carries data: a GET goes to the app's HTTP port, through the core and
// on to the web server in this process. The checks run from the port to the answer and then to the
// dashboard's counters, so the first one that fails tells how far the request came.
void MainRoadTest::requestThroughTheHttpPort() {
    AppSession& s = m_session;
    QJsonObject state;
    QVERIFY2(s.engine(&state), qPrintable(s.why()));
    const int httpPort = state.value(QStringLiteral("httpPort")).toInt();
    // toInt() gives 0 when the reply has no port, so this also catches a missing field before the
    // number is narrowed to quint16.
    QVERIFY(httpPort > 0);
    // The port is the app's own (the core runs inside the app's process).
    QVERIFY(processListensOn(s.app().process().processId(), httpPort));
    const QString url = QStringLiteral("http://127.0.0.1:%1/e2e-check").arg(m_web->port());
    // The web server lives in this process and needs its event loop, which this call keeps
    // running; a blocking GET would wait for an answer that could not be sent.
    const HttpAnswer answer = getThroughHttpProxy(quint16(httpPort), url, 20s);
    // Checked ahead of the status and the body, so that a failed request is reported with its
    // reason and not as a status of 0.
    QVERIFY2(answer.error.isEmpty(), qPrintable(answer.error));
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.body, m_webToken);
    // The whole list is compared, so exactly one request may have arrived. Its line holds the path
    // alone, the form a web server receives, and not the full URL that a client names to a proxy.
    QCOMPARE(m_web->requestLines(), QStringList{QStringLiteral("GET /e2e-check HTTP/1.1")});

    // The core counted the traffic, and the dashboard shows it.
    QJsonValue down;
    // The counter reaches the dashboard some time after the answer, so the read is repeated for up
    // to 10 s. A read that fails counts as not yet, and the message is fixed.
    QTRY_VERIFY2_WITH_TIMEOUT(
        s.read(QStringLiteral("dashboard-screen"), QStringLiteral("dashboard.totalDownload"), &down) &&
            down.toDouble() > 0,
        "no download counted", 10000);
    QJsonValue time;
    // Any text other than the zero time will do, since how long the connection has stood by now
    // differs from run to run.
    QTRY_VERIFY2_WITH_TIMEOUT(
        s.read(QStringLiteral("dashboard-screen"), QStringLiteral("dashboard.timeText"), &time) &&
            time.toString() != QLatin1String("00:00:00"),
        "the connection time does not run", 5000);
    QVERIFY2(s.shot(QStringLiteral("08-traffic-after-request.png")), qPrintable(s.why()));
}

void MainRoadTest::disconnectAgain() {
    AppSession& s = m_session;
    QJsonObject state;
    QVERIFY2(s.engine(&state), qPrintable(s.why()));
    // Taken while the connection stands, because the check after the disconnect needs the number
    // of the port that was open.
    const int httpPort = state.value(QStringLiteral("httpPort")).toInt();
    // The same switch both connects and disconnects, so this step relies on the connection being
    // up when it starts.
    QVERIFY2(s.click(QStringLiteral("dashboard-switch")), qPrintable(s.why()));
    // Through the two-second pause after a disconnect.
    QVERIFY2(s.waitFor(QStringLiteral("dashboard-headline"), QStringLiteral("text"),
                       QStringLiteral("Disconnected"), 20000),
             qPrintable(s.why()));
    QVERIFY2(s.engine(&state), qPrintable(s.why()));
    // As in the connection step, the engine is asked once the headline has changed, so the single
    // read does not come too early.
    QCOMPARE(state.value(QStringLiteral("running")).toBool(), false);
    // The core in the app's process no longer listens.
    QVERIFY(!processListensOn(s.app().process().processId(), httpPort));
    QVERIFY(
        !processListensOn(s.app().process().processId(), state.value(QStringLiteral("socksPort")).toInt()));
    QJsonValue value;
    QVERIFY2(s.read(QStringLiteral("dashboard-screen"), QStringLiteral("dashboard.timeText"), &value),
             qPrintable(s.why()));
    // The time that ran in the request step has to be back at zero, not merely stopped.
    QCOMPARE(value.toString(), QStringLiteral("00:00:00"));
    QVERIFY2(s.shot(QStringLiteral("09-disconnected.png")), qPrintable(s.why()));
}

namespace {
// The fade is given 420 ms in all, used once as a plain wait before the next click in the settings
// screen.
constexpr int kModalFadeMs = 220 + 200;
// A pushed page slides in over 250 ms; it stands no sooner, less a frame or two.
constexpr int kShortestPageSlideMs = 250 - 30;
} // namespace

// Goes through the settings in one pass: language and theme, a routing rule, the DNS preset and
// the logout. The order matters, because the language chosen first decides the texts expected
// later, and the logout takes the settings screen away.
void MainRoadTest::settingsAndSignOut() {
    AppSession& s = m_session;
    // From the dashboard to the settings screen, sliding in (in a real window too).
    QJsonObject pressed;
    // Both replies are kept for their at field, the two ends of the measured slide.
    QJsonObject standing;
    // Goes through ask() and not click(), because click() drops the reply and with it the time of
    // the press.
    QVERIFY2(s.ask(inspectorRequest("click", {{QStringLiteral("name"), QStringLiteral("dashboard-menu")}}),
                   &pressed),
             qPrintable(s.why()));
    QVERIFY2(s.waitFor(QStringLiteral("@top"), QStringLiteral("objectName"),
                       QStringLiteral("settings-screen"), 10000, true, &standing),
             qPrintable(s.why()));
    // With the press at 1000 and the settled page at 1260 the difference is 260, which passes the
    // limit of 220; a page settled at 1100 fails. So an animation that is cut short is caught,
    // while a slow one is not.
    QVERIFY2(standing.value(QStringLiteral("at")).toDouble() -
                     pressed.value(QStringLiteral("at")).toDouble() >=
                 kShortestPageSlideMs,
             "the page stood before its slide had run");
    // The address comes from the signed-in account, so its presence shows that the screen has its
    // data and not just its frame.
    QVERIFY2(s.waitFor(QStringLiteral("settings-email"), QStringLiteral("text"), kEmail, 5000),
             qPrintable(s.why()));
    QVERIFY2(s.shot(QStringLiteral("10-settings.png")), qPrintable(s.why()));

    // Chinese and the dark theme, for the whole app: the dashboard behind changes too.
    QVERIFY2(s.revealAndClick(QStringLiteral("settings-language-option-2")), qPrintable(s.why()));
    // The title is compared in the new language, which proves that the open page changes at once,
    // without being opened anew.
    QVERIFY2(s.waitFor(QStringLiteral("settings-title"), QStringLiteral("text"),
                       QStringLiteral("\u8d26\u6237"), 5000),
             qPrintable(s.why()));
    QVERIFY2(s.revealAndClick(QStringLiteral("settings-theme-option-1")), qPrintable(s.why()));
    // The settled wait keeps the picture below from being taken while the selection still moves.
    QVERIFY2(
        s.waitFor(QStringLiteral("settings-theme-option"), QStringLiteral("selectedIndex"), 1, 5000, true),
        qPrintable(s.why()));
    QVERIFY2(s.shot(QStringLiteral("11-settings-chinese-dark.png")), qPrintable(s.why()));
    // The way back and forth serves the picture of the dashboard in the new language and theme;
    // afterwards the settings are opened again for the rest of the step.
    QVERIFY2(s.revealAndClick(QStringLiteral("settings-back")), qPrintable(s.why()));
    QVERIFY2(s.waitForTopPage(QStringLiteral("dashboard-screen"), 10000), qPrintable(s.why()));
    QVERIFY2(s.shot(QStringLiteral("12-dashboard-chinese-dark.png")), qPrintable(s.why()));
    QVERIFY2(s.click(QStringLiteral("dashboard-menu")), qPrintable(s.why()));
    QVERIFY2(s.waitForTopPage(QStringLiteral("settings-screen"), 10000), qPrintable(s.why()));

    // A Direct rule in the Routing Manager.
    QVERIFY2(s.revealAndClick(QStringLiteral("settings-routing")), qPrintable(s.why()));
    QVERIFY2(s.waitForTopPage(QStringLiteral("routing-screen"), 10000), qPrintable(s.why()));
    QVERIFY2(s.click(QStringLiteral("routing-direct-add")), qPrintable(s.why()));
    // The input belongs to a dialog that opens after the click, and it has to be settled before
    // text is typed into it.
    QVERIFY2(s.waitFor(QStringLiteral("routing-add-input"), QString(), QJsonValue::Undefined, 5000, true),
             qPrintable(s.why()));
    // Typed with capitals and a www prefix on purpose: the stored rule has to read example.org, in
    // lower case and without the prefix, as the next wait checks.
    QVERIFY2(s.type(QStringLiteral("routing-add-input"), QStringLiteral("WWW.Example.ORG")),
             qPrintable(s.why()));
    QVERIFY2(s.click(QStringLiteral("routing-add-confirm")), qPrintable(s.why()));
    QVERIFY2(s.waitFor(QStringLiteral("routing-direct-rule-0-value"), QStringLiteral("text"),
                       QStringLiteral("example.org"), 5000, true),
             qPrintable(s.why()));
    QVERIFY2(s.shot(QStringLiteral("13-routing-rule.png")), qPrintable(s.why()));
    QVERIFY2(s.click(QStringLiteral("routing-back")), qPrintable(s.why()));
    QVERIFY2(s.waitForTopPage(QStringLiteral("settings-screen"), 10000), qPrintable(s.why()));
    // The subtitle counts the rules, so 1 shows that the new rule has reached the settings screen.
    // The text is in Chinese because the language chosen above still holds.
    QVERIFY2(s.waitFor(QStringLiteral("settings-routing-subtitle"), QStringLiteral("text"),
                       QStringLiteral("1 \u6761\u76f4\u8fde"), 5000),
             qPrintable(s.why()));

    // The DNS preset.
    QVERIFY2(s.revealAndClick(QStringLiteral("settings-dns")), qPrintable(s.why()));
    QVERIFY2(s.waitFor(QStringLiteral("settings-dns-preset-1"), QString(), QJsonValue::Undefined, 5000, true),
             qPrintable(s.why()));
    QVERIFY2(s.shot(QStringLiteral("14-dns-dialog.png")), qPrintable(s.why()));
    QVERIFY2(s.click(QStringLiteral("settings-dns-preset-1")), qPrintable(s.why()));
    // The count falls to 0 as soon as the dialog is closed, which is earlier than its
    // disappearance from the screen; the pause after it covers the rest.
    QVERIFY2(s.waitFor(QStringLiteral("@nav"), QStringLiteral("modalCount"), 0, 5000), qPrintable(s.why()));
    // The closed dialog fades out over its barrier, which takes the taps meanwhile.
    QTest::qWait(kModalFadeMs);
    QVERIFY2(
        s.waitFor(QStringLiteral("settings-dns"), QStringLiteral("subtitle"), QJsonValue::Undefined, 100),
        qPrintable(s.why()));
    QJsonValue value;
    QVERIFY2(s.read(QStringLiteral("settings-dns"), QStringLiteral("subtitle"), &value), qPrintable(s.why()));
    // Only the start of the subtitle is compared, so what follows the name may differ. The read
    // has succeeded, so the message shows the text found and not why().
    QVERIFY2(value.toString().startsWith(QStringLiteral("Cloudflare DNS")), qPrintable(value.toString()));

    // Logout lands on the sign-in form with the e-mail still filled in.
    QVERIFY2(s.revealAndClick(QStringLiteral("settings-logout")), qPrintable(s.why()));
    // The logout asks for confirmation, and its button has to be settled before the picture and
    // the click.
    QVERIFY2(
        s.waitFor(QStringLiteral("settings-logout-confirm"), QString(), QJsonValue::Undefined, 5000, true),
        qPrintable(s.why()));
    QVERIFY2(s.shot(QStringLiteral("15-logout-dialog.png")), qPrintable(s.why()));
    QVERIFY2(s.click(QStringLiteral("settings-logout-confirm")), qPrintable(s.why()));
    QVERIFY2(s.waitForTopPage(QStringLiteral("login-screen"), 10000), qPrintable(s.why()));
    QVERIFY2(s.read(QStringLiteral("@nav"), QStringLiteral("depth"), &value), qPrintable(s.why()));
    // No settings or dashboard page may remain beneath the sign-in form, or the back action would
    // lead into the ended session.
    QCOMPARE(value.toInt(), 1);
    // The address outlives the logout while the session does not; a wait is used because the field
    // may be filled after the page has come up.
    QVERIFY2(s.waitFor(QStringLiteral("login-email-input"), QStringLiteral("text"), kEmail, 5000),
             qPrintable(s.why()));
    QVERIFY2(s.shot(QStringLiteral("16-signed-out.png")), qPrintable(s.why()));
}

// closeWindow() also drops the inspector's connection, so from here the app can be judged by its
// process alone.
void MainRoadTest::closeTheWindow() {
    AppSession& s = m_session;
    QVERIFY2(s.closeWindow(), qPrintable(s.why()));
    // The app has to end by itself: waitForExit() sends no signal, unlike stop(), so a process
    // that hangs after its window has closed fails here.
    QVERIFY2(s.app().waitForExit(20s), "the app did not end after its window closed");
    // Comes before the exit code, which has a meaning only when the process ended normally and did
    // not crash.
    QCOMPARE(s.app().process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(s.app().process().exitCode(), 0);
}

// After a full road the app has already ended and stop() passes over it; after a broken one it
// stops the app too. The folder is printed when the check above holds, as a failed QVERIFY2
// returns first.
void MainRoadTest::cleanupTestCase() {
    QVERIFY2(m_session.stop(), "the demo service did not stop on SIGTERM");
    qInfo("pictures in %s", qPrintable(m_session.shotsDir()));
}

// The test needs an event loop for its sockets, timers and processes but no window of its own, so
// it runs without a display while the app gets the one from Xvfb.
QTEST_GUILESS_MAIN(MainRoadTest)
#include "tst_e2e_main_road.moc"
