// The main road as a user travels it, in a real X window: the app (its
// inspectable build) against the demo service, from the first start through the
// language choice and the welcome screen, the sign-in with the demo account, the
// dashboard, a connection in pure proxy mode that carries a request to a local web
// server, the disconnect and the window's close. Each step leaves a PNG of the
// window in <build>/e2e-shots/; the processes' logs go to <build>/e2e-run/.

#include "E2eHarness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace quolva::e2e;
using namespace std::chrono_literals;

namespace {

const QString kEmail = QStringLiteral("demo@quolva.test");
const QString kPassword = QStringLiteral("demo1234");

QJsonObject request(const char* cmd, std::initializer_list<std::pair<QString, QJsonValue>> fields = {}) {
    QJsonObject object{{QStringLiteral("cmd"), QString::fromLatin1(cmd)}};
    for (const auto& [key, value] : fields)
        object.insert(key, value);
    return object;
}

QString compact(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isUndefined())
        return QStringLiteral("(none)");
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

} // namespace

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
    void closeTheWindow();
    void cleanupTestCase();

private:
    // Each helper answers whether it succeeded and leaves the reason in m_why.
    bool ask(const QJsonObject& req, QJsonObject* answer = nullptr);
    bool waitFor(const QString& name, const QString& prop, const QJsonValue& equals, int timeoutMs,
                 bool settled = false, QJsonObject* answer = nullptr, bool shown = true);
    bool waitForTopPage(const QString& objectName, int timeoutMs);
    bool click(const QString& name);
    // Scrolls the item's page until the item is in view.
    bool reveal(const QString& name);
    bool type(const QString& name, const QString& text);
    bool read(const QString& name, const QString& prop, QJsonValue* value);
    bool shot(const QString& file);
    bool engine(QJsonObject* answer);
    // Closes what the dashboard opens on its own at start (a message page), once
    // its start-up refresh has finished.
    bool dismissStartNotices();
    void reportLogs();

    QString m_buildDir;
    QString m_shotsDir;
    QString m_runDir;
    QTemporaryDir m_temp{QDir::tempPath() + QStringLiteral("/quolva-e2e-XXXXXX")};
    Child m_xvfb;
    Child m_demo;
    Child m_app;
    InspectorClient m_inspector;
    std::unique_ptr<WebServer> m_web;
    QByteArray m_webToken;
    QString m_why;
    // A step that failed ends the road; a screen that is not built yet skips the rest.
    bool m_stopped = false;
    QString m_missing;
    bool m_logsReported = false;
};

bool MainRoadTest::ask(const QJsonObject& req, QJsonObject* answer) {
    const QJsonObject reply = m_inspector.call(req);
    if (answer)
        *answer = reply;
    if (reply.value(QStringLiteral("ok")).toBool())
        return true;
    m_why = QStringLiteral("%1: %2").arg(req.value(QStringLiteral("cmd")).toString(),
                                         reply.value(QStringLiteral("error")).toString());
    return false;
}

bool MainRoadTest::waitFor(const QString& name, const QString& prop, const QJsonValue& equals, int timeoutMs,
                           bool settled, QJsonObject* answer, bool shown) {
    QJsonObject req = request("wait", {{QStringLiteral("name"), name},
                                       {QStringLiteral("timeout"), timeoutMs},
                                       {QStringLiteral("settled"), settled},
                                       {QStringLiteral("shown"), shown}});
    if (!prop.isEmpty())
        req.insert(QStringLiteral("prop"), prop);
    if (!equals.isUndefined())
        req.insert(QStringLiteral("equals"), equals);
    QJsonObject reply;
    if (!ask(req, &reply))
        return false;
    if (answer)
        *answer = reply;
    if (reply.value(QStringLiteral("met")).toBool())
        return true;
    m_why = QStringLiteral("%1.%2 did not become %3 within %4 ms (last: %5)")
                .arg(name, prop.isEmpty() ? QStringLiteral("shown") : prop,
                     prop.isEmpty() ? compact(shown) : compact(equals))
                .arg(timeoutMs)
                .arg(compact(reply.value(QStringLiteral("value"))));
    return false;
}

bool MainRoadTest::waitForTopPage(const QString& objectName, int timeoutMs) {
    return waitFor(QStringLiteral("@top"), QStringLiteral("objectName"), objectName, timeoutMs, true);
}

bool MainRoadTest::click(const QString& name) {
    return ask(request("click", {{QStringLiteral("name"), name}}));
}

bool MainRoadTest::reveal(const QString& name) {
    if (!ask(request("reveal", {{QStringLiteral("name"), name}})))
        return false;
    QTest::qWait(150);
    return true;
}

bool MainRoadTest::type(const QString& name, const QString& text) {
    return ask(request("type", {{QStringLiteral("name"), name}, {QStringLiteral("text"), text}}));
}

bool MainRoadTest::read(const QString& name, const QString& prop, QJsonValue* value) {
    QJsonObject reply;
    if (!ask(request("get", {{QStringLiteral("name"), name}, {QStringLiteral("prop"), prop}}), &reply))
        return false;
    *value = reply.value(QStringLiteral("value"));
    return true;
}

bool MainRoadTest::shot(const QString& file) {
    return ask(request("shot", {{QStringLiteral("path"), m_shotsDir + QLatin1Char('/') + file},
                                {QStringLiteral("quiet"), 400}}));
}

bool MainRoadTest::engine(QJsonObject* answer) {
    return ask(request("engine"), answer);
}

bool MainRoadTest::dismissStartNotices() {
    // The start-up refresh (subscription, app update check) runs after the first frame.
    if (!waitFor(QStringLiteral("dashboard-screen"), QStringLiteral("dashboard.refreshBusy"), false, 30000))
        return false;
    QTest::qWait(1000);
    QJsonValue modals;
    if (!read(QStringLiteral("@nav"), QStringLiteral("modalCount"), &modals))
        return false;
    if (modals.toInt() == 0)
        return true;
    // The demo service offers a newer build: the update screen opens over the dashboard.
    QJsonObject update;
    if (!ask(request("find", {{QStringLiteral("name"), QStringLiteral("update-close")}}), &update))
        return false;
    if (update.value(QStringLiteral("shown")).toBool()) {
        QJsonValue version;
        read(QStringLiteral("update-version"), QStringLiteral("text"), &version);
        qInfo("the dashboard opened the update screen at start: %s", qPrintable(version.toString()));
        if (!shot(QStringLiteral("06a-dashboard-update-screen.png")) ||
            !click(QStringLiteral("update-close")))
            return false;
        return waitFor(QStringLiteral("@nav"), QStringLiteral("modalCount"), 0, 5000, true) &&
               waitFor(QStringLiteral("update-screen"), QString(), QJsonValue::Undefined, 5000, false,
                       nullptr, false);
    }
    QJsonObject found;
    if (!ask(request("find", {{QStringLiteral("name"), QStringLiteral("message-close")}}), &found))
        return false;
    if (!found.value(QStringLiteral("shown")).toBool()) {
        m_why = QStringLiteral("a modal page without a Close button stands over the dashboard");
        return false;
    }
    QJsonValue title;
    read(QStringLiteral("message-title"), QStringLiteral("text"), &title);
    qInfo("the dashboard opened a message page at start: %s", qPrintable(title.toString()));
    if (!shot(QStringLiteral("06a-dashboard-start-notice.png")) || !click(QStringLiteral("message-close")))
        return false;
    // The page fades out before it goes.
    return waitFor(QStringLiteral("@nav"), QStringLiteral("modalCount"), 0, 5000, true) &&
           waitFor(QStringLiteral("message-page"), QString(), QJsonValue::Undefined, 5000, false, nullptr,
                   false);
}

void MainRoadTest::reportLogs() {
    if (m_logsReported)
        return;
    m_logsReported = true;
    qInfo().noquote() << "--- the app's log (end) ---\n" + tailOfFile(m_runDir + QStringLiteral("/app.log"));
    qInfo().noquote() << "--- the demo service's log (end) ---\n" +
                             tailOfFile(m_runDir + QStringLiteral("/demo/backend.log"), 15);
}

void MainRoadTest::initTestCase() {
    QVERIFY(m_temp.isValid());
    const QString binDir = QCoreApplication::applicationDirPath();
    m_buildDir = QDir::cleanPath(binDir + QStringLiteral("/.."));
    const QString sourceDir = qEnvironmentVariable("QUOLVA_SOURCE_DIR");
    const QString app = binDir + QStringLiteral("/quolva-inspectable");
    QVERIFY2(QFile::exists(app), "the inspectable app is not built");
    QVERIFY2(QFile::exists(sourceDir + QStringLiteral("/scripts/demo-service.sh")), "no demo service script");

    m_shotsDir = m_buildDir + QStringLiteral("/e2e-shots");
    m_runDir = m_buildDir + QStringLiteral("/e2e-run");
    QDir(m_runDir).removeRecursively();
    QVERIFY(QDir().mkpath(m_runDir));
    QVERIFY(QDir().mkpath(m_shotsDir));
    const QStringList oldShots = QDir(m_shotsDir).entryList({QStringLiteral("*.png")}, QDir::Files);
    for (const QString& old : oldShots)
        QFile::remove(m_shotsDir + QLatin1Char('/') + old);

    // The X server picks a free display and names it on its standard output.
    m_xvfb.process().setStandardErrorFile(m_runDir + QStringLiteral("/xvfb.log"));
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1024x900x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    QVERIFY2(m_xvfb.running(), "Xvfb did not start");
    const std::optional<QString> display = waitForLine(m_xvfb, QString(), 20s);
    QVERIFY2(display && !display->isEmpty(), "Xvfb named no display");
    qInfo("X display :%s", qPrintable(*display));

    // The demo service with its own state folder.
    const QString state = m_runDir + QStringLiteral("/demo");
    m_demo.process().setStandardErrorFile(m_runDir + QStringLiteral("/demo-service.err"));
    m_demo.start(QStringLiteral("bash"),
                 {sourceDir + QStringLiteral("/scripts/demo-service.sh"), m_buildDir, state});
    QByteArray demoOutput;
    const std::optional<QString> ready =
        waitForLine(m_demo, QStringLiteral("demo service ready"), 90s, &demoOutput);
    QVERIFY2(ready,
             qPrintable(QStringLiteral("the demo service did not come up: ") + QString::fromUtf8(demoOutput) +
                        tailOfFile(m_runDir + QStringLiteral("/demo-service.err"))));
    qInfo("%s", qPrintable(*ready));
    QVERIFY(QFile::exists(state + QStringLiteral("/deployment.json")));

    // The web server that the request through the connection reaches.
    m_webToken = "quolva-e2e-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    m_web = std::make_unique<WebServer>(m_webToken);
    QVERIFY(m_web->listen());

    // A first start: no preferences yet.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    QVERIFY(!configHome.isEmpty());
    QDir(configHome + QStringLiteral("/quolva")).removeRecursively();
    const QString runtime = m_temp.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + *display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("QT_QUICK_BACKEND")); // the scene graph's default, as on a desktop
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QUOLVA_DEPLOYMENT_FILE"), state + QStringLiteral("/deployment.json"));
    env.insert(QStringLiteral("SSL_CERT_FILE"), state + QStringLiteral("/ca/ca.pem"));
    const QString socket = m_temp.filePath(QStringLiteral("inspector.sock"));
    env.insert(QStringLiteral("QUOLVA_INSPECTOR"), socket);
    m_app.process().setProcessEnvironment(env);
    m_app.process().setProcessChannelMode(QProcess::MergedChannels);
    m_app.process().setStandardOutputFile(m_runDir + QStringLiteral("/app.log"));
    m_app.start(app, {});
    QVERIFY2(m_app.running(), "the app did not start");

    QVERIFY2(
        m_inspector.connectTo(socket, 30s, [this] { return m_app.running(); }),
        qPrintable(QStringLiteral("no inspector: ") + tailOfFile(m_runDir + QStringLiteral("/app.log"))));
    QVERIFY2(waitFor(QStringLiteral("@window"), QStringLiteral("visible"), true, 30000), qPrintable(m_why));
}

void MainRoadTest::init() {
    if (m_stopped)
        QSKIP("an earlier step failed");
    if (!m_missing.isEmpty())
        QSKIP(qPrintable(m_missing + QStringLiteral(" is not part of this build yet")));
}

void MainRoadTest::cleanup() {
    if (QTest::currentTestFailed()) {
        m_stopped = true;
        shot(QStringLiteral("failed-%1.png").arg(QString::fromLatin1(QTest::currentTestFunction())));
        reportLogs();
    }
}

void MainRoadTest::firstRunScreens() {
    // After the first frame and half a second, the language choice, in Vietnamese.
    QVERIFY2(waitForTopPage(QStringLiteral("language-screen"), 20000), qPrintable(m_why));
    QJsonValue value;
    QVERIFY2(read(QStringLiteral("language-screen"), QStringLiteral("selectedCode"), &value),
             qPrintable(m_why));
    QCOMPARE(value.toString(), QStringLiteral("vi"));
    QVERIFY2(read(QStringLiteral("language-title"), QStringLiteral("text"), &value), qPrintable(m_why));
    QCOMPARE(value.toString(), QStringLiteral("Chọn ngôn ngữ"));
    QVERIFY2(shot(QStringLiteral("01-language-choice.png")), qPrintable(m_why));

    QVERIFY2(click(QStringLiteral("language-tile-en")), qPrintable(m_why));
    QVERIFY2(waitFor(QStringLiteral("language-screen"), QStringLiteral("selectedCode"), QStringLiteral("en"),
                     3000),
             qPrintable(m_why));
    QVERIFY2(shot(QStringLiteral("02-language-english.png")), qPrintable(m_why));

    QVERIFY2(click(QStringLiteral("language-continue")), qPrintable(m_why));
    QVERIFY2(waitForTopPage(QStringLiteral("welcome-screen"), 10000), qPrintable(m_why));
    QVERIFY2(read(QStringLiteral("welcome-login"), QStringLiteral("text"), &value), qPrintable(m_why));
    QCOMPARE(value.toString(), QStringLiteral("Log In"));
    QVERIFY2(shot(QStringLiteral("03-welcome.png")), qPrintable(m_why));

    QVERIFY2(click(QStringLiteral("welcome-login")), qPrintable(m_why));
    QVERIFY2(
        waitFor(QStringLiteral("@nav"), QStringLiteral("currentPath"), QStringLiteral("/login"), 10000, true),
        qPrintable(m_why));
    // Every first-run screen was replaced, so the back action has nowhere to go.
    QVERIFY2(read(QStringLiteral("@nav"), QStringLiteral("depth"), &value), qPrintable(m_why));
    QCOMPARE(value.toInt(), 1);
}

void MainRoadTest::signIn() {
    QJsonValue top;
    QVERIFY2(read(QStringLiteral("@top"), QStringLiteral("objectName"), &top), qPrintable(m_why));
    if (top.toString().startsWith(QLatin1String("missing-"))) {
        m_missing = QStringLiteral("the sign-in screen");
        QSKIP("the sign-in screen is not part of this build yet");
    }
    QVERIFY2(waitForTopPage(QStringLiteral("login-screen"), 10000), qPrintable(m_why));
    QVERIFY2(waitFor(QStringLiteral("login-email-input"), QString(), QJsonValue::Undefined, 5000),
             qPrintable(m_why));
    QJsonValue value;
    QVERIFY2(read(QStringLiteral("login-title"), QStringLiteral("text"), &value), qPrintable(m_why));
    QCOMPARE(value.toString(), QStringLiteral("Welcome!"));
    QVERIFY2(shot(QStringLiteral("04-sign-in.png")), qPrintable(m_why));

    QVERIFY2(type(QStringLiteral("login-email-input"), kEmail), qPrintable(m_why));
    QVERIFY2(type(QStringLiteral("login-password-input"), kPassword), qPrintable(m_why));
    QVERIFY2(read(QStringLiteral("login-email-input"), QStringLiteral("text"), &value), qPrintable(m_why));
    QCOMPARE(value.toString(), kEmail);
    QVERIFY2(read(QStringLiteral("login-password-input"), QStringLiteral("text"), &value), qPrintable(m_why));
    QCOMPARE(value.toString(), kPassword);
    QVERIFY2(read(QStringLiteral("login-password-input"), QStringLiteral("displayText"), &value),
             qPrintable(m_why));
    QCOMPARE(value.toString(), QString(kPassword.size(), QChar(0x2022)));
    QVERIFY2(shot(QStringLiteral("05-sign-in-filled.png")), qPrintable(m_why));

    // The connection type that the dashboard's switch will use, through the app's store.
    QVERIFY2(ask(request("set-pref", {{QStringLiteral("key"), QStringLiteral("CONNECTION_TYPE")},
                                      {QStringLiteral("text"), QStringLiteral("proxy")}})),
             qPrintable(m_why));

    QVERIFY2(click(QStringLiteral("login-submit")), qPrintable(m_why));
    QVERIFY2(waitFor(QStringLiteral("@nav"), QStringLiteral("currentPath"), QStringLiteral("/dashboard"),
                     40000, true),
             qPrintable(m_why));
    QVERIFY2(read(QStringLiteral("@nav"), QStringLiteral("depth"), &value), qPrintable(m_why));
    QCOMPARE(value.toInt(), 1);
}

void MainRoadTest::dashboard() {
    QJsonValue top;
    QVERIFY2(read(QStringLiteral("@top"), QStringLiteral("objectName"), &top), qPrintable(m_why));
    if (top.toString().startsWith(QLatin1String("missing-"))) {
        m_missing = QStringLiteral("the dashboard screen");
        QSKIP("the dashboard screen is not part of this build yet");
    }
    QCOMPARE(top.toString(), QStringLiteral("dashboard-screen"));
    // The demo subscription's three servers.
    QVERIFY2(waitFor(QStringLiteral("dashboard-screen"), QStringLiteral("dashboard.serverCount"), 3, 30000),
             qPrintable(m_why));
    QVERIFY2(dismissStartNotices(), qPrintable(m_why));
    QJsonValue value;
    QVERIFY2(read(QStringLiteral("dashboard-headline"), QStringLiteral("text"), &value), qPrintable(m_why));
    QCOMPARE(value.toString(), QStringLiteral("Disconnected"));
    QVERIFY2(read(QStringLiteral("dashboard-screen"), QStringLiteral("dashboard.hasPlan"), &value),
             qPrintable(m_why));
    QCOMPARE(value.toBool(), true);
    QVERIFY2(shot(QStringLiteral("06-dashboard.png")), qPrintable(m_why));
}

void MainRoadTest::connectInProxyMode() {
    QVERIFY2(click(QStringLiteral("dashboard-switch")), qPrintable(m_why));
    QVERIFY2(waitFor(QStringLiteral("dashboard-headline"), QStringLiteral("text"),
                     QStringLiteral("Connected"), 40000),
             qPrintable(m_why));
    QJsonObject state;
    QVERIFY2(engine(&state), qPrintable(m_why));
    QCOMPARE(state.value(QStringLiteral("running")).toBool(), true);
    QCOMPARE(state.value(QStringLiteral("mode")).toString(), QStringLiteral("proxy"));
    qInfo("connected: SOCKS port %d, HTTP port %d", state.value(QStringLiteral("socksPort")).toInt(),
          state.value(QStringLiteral("httpPort")).toInt());
    QVERIFY2(waitFor(QStringLiteral("dashboard-server-subtitle"), QStringLiteral("text"),
                     QStringLiteral("Connected"), 5000),
             qPrintable(m_why));
    QVERIFY2(shot(QStringLiteral("07-connected.png")), qPrintable(m_why));
}

void MainRoadTest::requestThroughTheHttpPort() {
    QJsonObject state;
    QVERIFY2(engine(&state), qPrintable(m_why));
    const int httpPort = state.value(QStringLiteral("httpPort")).toInt();
    QVERIFY(httpPort > 0);
    // The port is the app's own (the core runs inside the app's process).
    QVERIFY(processListensOn(m_app.process().processId(), httpPort));
    const QString url = QStringLiteral("http://127.0.0.1:%1/e2e-check").arg(m_web->port());
    const HttpAnswer answer = getThroughHttpProxy(quint16(httpPort), url, 20s);
    QVERIFY2(answer.error.isEmpty(), qPrintable(answer.error));
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.body, m_webToken);
    QCOMPARE(m_web->requestLines(), QStringList{QStringLiteral("GET /e2e-check HTTP/1.1")});

    // The core counted the traffic, and the dashboard shows it.
    QJsonValue down;
    QTRY_VERIFY2_WITH_TIMEOUT(
        read(QStringLiteral("dashboard-screen"), QStringLiteral("dashboard.totalDownload"), &down) &&
            down.toDouble() > 0,
        "no download counted", 10000);
    QJsonValue time;
    QTRY_VERIFY2_WITH_TIMEOUT(
        read(QStringLiteral("dashboard-screen"), QStringLiteral("dashboard.timeText"), &time) &&
            time.toString() != QLatin1String("00:00:00"),
        "the connection time does not run", 5000);
    QVERIFY2(shot(QStringLiteral("08-traffic-after-request.png")), qPrintable(m_why));
}

void MainRoadTest::disconnectAgain() {
    QJsonObject state;
    QVERIFY2(engine(&state), qPrintable(m_why));
    const int httpPort = state.value(QStringLiteral("httpPort")).toInt();
    QVERIFY2(click(QStringLiteral("dashboard-switch")), qPrintable(m_why));
    // Through the two-second pause after a disconnect.
    QVERIFY2(waitFor(QStringLiteral("dashboard-headline"), QStringLiteral("text"),
                     QStringLiteral("Disconnected"), 20000),
             qPrintable(m_why));
    QVERIFY2(engine(&state), qPrintable(m_why));
    QCOMPARE(state.value(QStringLiteral("running")).toBool(), false);
    // The core in the app's process no longer listens.
    QVERIFY(!processListensOn(m_app.process().processId(), httpPort));
    QVERIFY(!processListensOn(m_app.process().processId(), state.value(QStringLiteral("socksPort")).toInt()));
    QJsonValue value;
    QVERIFY2(read(QStringLiteral("dashboard-screen"), QStringLiteral("dashboard.timeText"), &value),
             qPrintable(m_why));
    QCOMPARE(value.toString(), QStringLiteral("00:00:00"));
    QVERIFY2(shot(QStringLiteral("09-disconnected.png")), qPrintable(m_why));
}

namespace {
constexpr int kModalFadeMs = 220 + 200;
} // namespace

void MainRoadTest::settingsAndSignOut() {
    // From the dashboard to the settings screen.
    QVERIFY2(click(QStringLiteral("dashboard-menu")), qPrintable(m_why));
    QVERIFY2(waitForTopPage(QStringLiteral("settings-screen"), 10000), qPrintable(m_why));
    QVERIFY2(waitFor(QStringLiteral("settings-email"), QStringLiteral("text"), kEmail, 5000),
             qPrintable(m_why));
    QVERIFY2(shot(QStringLiteral("10-settings.png")), qPrintable(m_why));

    // Chinese and the dark theme, for the whole app: the dashboard behind changes too.
    QVERIFY2(reveal(QStringLiteral("settings-language-option-2")) &&
                 click(QStringLiteral("settings-language-option-2")),
             qPrintable(m_why));
    QVERIFY2(waitFor(QStringLiteral("settings-title"), QStringLiteral("text"), QStringLiteral("\u8d26\u6237"),
                     5000),
             qPrintable(m_why));
    QVERIFY2(reveal(QStringLiteral("settings-theme-option-1")) &&
                 click(QStringLiteral("settings-theme-option-1")),
             qPrintable(m_why));
    QVERIFY2(waitFor(QStringLiteral("settings-theme-option"), QStringLiteral("selectedIndex"), 1, 5000, true),
             qPrintable(m_why));
    QVERIFY2(shot(QStringLiteral("11-settings-chinese-dark.png")), qPrintable(m_why));
    QVERIFY2(reveal(QStringLiteral("settings-back")) && click(QStringLiteral("settings-back")),
             qPrintable(m_why));
    QVERIFY2(waitForTopPage(QStringLiteral("dashboard-screen"), 10000), qPrintable(m_why));
    QVERIFY2(shot(QStringLiteral("12-dashboard-chinese-dark.png")), qPrintable(m_why));
    QVERIFY2(click(QStringLiteral("dashboard-menu")), qPrintable(m_why));
    QVERIFY2(waitForTopPage(QStringLiteral("settings-screen"), 10000), qPrintable(m_why));

    // A Direct rule in the Routing Manager.
    QVERIFY2(reveal(QStringLiteral("settings-routing")) && click(QStringLiteral("settings-routing")),
             qPrintable(m_why));
    QVERIFY2(waitForTopPage(QStringLiteral("routing-screen"), 10000), qPrintable(m_why));
    QVERIFY2(click(QStringLiteral("routing-direct-add")), qPrintable(m_why));
    QVERIFY2(waitFor(QStringLiteral("routing-add-input"), QString(), QJsonValue::Undefined, 5000, true),
             qPrintable(m_why));
    QVERIFY2(type(QStringLiteral("routing-add-input"), QStringLiteral("WWW.Example.ORG")), qPrintable(m_why));
    QVERIFY2(click(QStringLiteral("routing-add-confirm")), qPrintable(m_why));
    QVERIFY2(waitFor(QStringLiteral("routing-direct-rule-0-value"), QStringLiteral("text"),
                     QStringLiteral("example.org"), 5000, true),
             qPrintable(m_why));
    QVERIFY2(shot(QStringLiteral("13-routing-rule.png")), qPrintable(m_why));
    QVERIFY2(click(QStringLiteral("routing-back")), qPrintable(m_why));
    QVERIFY2(waitForTopPage(QStringLiteral("settings-screen"), 10000), qPrintable(m_why));
    QVERIFY2(waitFor(QStringLiteral("settings-routing-subtitle"), QStringLiteral("text"),
                     QStringLiteral("1 \u6761\u76f4\u8fde"), 5000),
             qPrintable(m_why));

    // The DNS preset.
    QVERIFY2(reveal(QStringLiteral("settings-dns")) && click(QStringLiteral("settings-dns")),
             qPrintable(m_why));
    QVERIFY2(waitFor(QStringLiteral("settings-dns-preset-1"), QString(), QJsonValue::Undefined, 5000, true),
             qPrintable(m_why));
    QVERIFY2(shot(QStringLiteral("14-dns-dialog.png")), qPrintable(m_why));
    QVERIFY2(click(QStringLiteral("settings-dns-preset-1")), qPrintable(m_why));
    QVERIFY2(waitFor(QStringLiteral("@nav"), QStringLiteral("modalCount"), 0, 5000), qPrintable(m_why));
    // The closed dialog fades out over its barrier, which takes the taps meanwhile.
    QTest::qWait(kModalFadeMs);
    QVERIFY2(waitFor(QStringLiteral("settings-dns"), QStringLiteral("subtitle"), QJsonValue::Undefined, 100),
             qPrintable(m_why));
    QJsonValue value;
    QVERIFY2(read(QStringLiteral("settings-dns"), QStringLiteral("subtitle"), &value), qPrintable(m_why));
    QVERIFY2(value.toString().startsWith(QStringLiteral("Cloudflare DNS")), qPrintable(value.toString()));

    // Logout lands on the sign-in form with the e-mail still filled in.
    QVERIFY2(reveal(QStringLiteral("settings-logout")) && click(QStringLiteral("settings-logout")),
             qPrintable(m_why));
    QVERIFY2(waitFor(QStringLiteral("settings-logout-confirm"), QString(), QJsonValue::Undefined, 5000, true),
             qPrintable(m_why));
    QVERIFY2(shot(QStringLiteral("15-logout-dialog.png")), qPrintable(m_why));
    QVERIFY2(click(QStringLiteral("settings-logout-confirm")), qPrintable(m_why));
    QVERIFY2(waitForTopPage(QStringLiteral("login-screen"), 10000), qPrintable(m_why));
    QVERIFY2(read(QStringLiteral("@nav"), QStringLiteral("depth"), &value), qPrintable(m_why));
    QCOMPARE(value.toInt(), 1);
    QVERIFY2(waitFor(QStringLiteral("login-email-input"), QStringLiteral("text"), kEmail, 5000),
             qPrintable(m_why));
    QVERIFY2(shot(QStringLiteral("16-signed-out.png")), qPrintable(m_why));
}

void MainRoadTest::closeTheWindow() {
    QVERIFY2(ask(request("close")), qPrintable(m_why));
    m_inspector.close();
    QVERIFY2(m_app.waitForExit(20s), "the app did not end after its window closed");
    QCOMPARE(m_app.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.process().exitCode(), 0);
}

void MainRoadTest::cleanupTestCase() {
    m_inspector.close();
    if (m_app.running()) {
        qInfo("stopping the app");
        m_app.stop(10s);
    }
    QVERIFY2(m_demo.stop(15s), "the demo service did not stop on SIGTERM");
    m_xvfb.stop(5s);
    qInfo("pictures in %s", qPrintable(m_shotsDir));
}

QTEST_GUILESS_MAIN(MainRoadTest)
#include "tst_e2e_main_road.moc"
