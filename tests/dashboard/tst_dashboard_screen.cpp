// The dashboard screen as real QML in an offscreen window, over a root view with
// the page stack, the modal layer and the toasts, against the fake HTTPS backend
// and the real core library. A local v2ray (Debian's) runs as the vmess server the
// subscription names; its outgoing traffic leaves from 127.0.0.2, so the fake
// IP-information service tells a check through the tunnel from a direct one.

#include "ApiClient.h"
#include "AppFrame.h"
#include "AppRoutes.h"
#include "AppSettingsModel.h"
#include "AppTexts.h"
#include "DashboardServices.h"
#include "DashboardState.h"
#include "DeviceIdentity.h"
#include "FakeBackend.h"
#include "Fonts.h"
#include "Navigator.h"
#include "PlanDialog.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "Preferences.h"
#include "ServerList.h"
#include "SettingsProvider.h"
#include "StoredSettings.h"
#include "TextsBridge.h"
#include "Theme.h"
#include "ToastService.h"
#include "support/LoopbackServers.h"
#include "support/TestFiles.h"
#include "ui/QuickTestSupport.h"
#include "ui/TextFit.h"

#include <QClipboard>
#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QQuickStyle>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QUuid>
#include <nlohmann/json.hpp>

using namespace quolva;
using namespace quolva::testing;
using namespace quolva::test;
using Json = nlohmann::ordered_json;

namespace {

// Taps through the real dashboard page and reads back the texts it shows, while the connection,
// the subscription and the address lookup run over loopback. The backend's routes answer from
// m_subscription and m_subscribeData at the moment of the request, so a test sets those first and
// then opens the page or refreshes it. initTestCase() builds the window and the routes once;
// init() puts the stored settings and answers back before each test, and cleanup() leaves the
// dashboard, which ends its connection. Toasts are collected through a signal, because one may be
// gone before a test looks for it.
const QString kSeparator = QStringLiteral(" \u00B7 ");

// Debian's v2ray as a vmess server on a free loopback port; what it sends on
// leaves from 127.0.0.2.
class LoopbackVmessServer {
public:
    // Runs before the members are destroyed, so v2ray is stopped while the folder with its
    // configuration still exists. The check skips this when start() gave up before launching or
    // the process has already ended.
    ~LoopbackVmessServer() {
        if (m_process.state() != QProcess::NotRunning)
            stopServerProcess(m_process);
    }

    // Writes the configuration, launches v2ray and returns true only after its port has been
    // waited for, so a link() handed out afterwards points at a server that is up.
    bool start(QString* error) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("v2ray"));
        if (program.isEmpty() || !m_dir.isValid()) {
            *error = QStringLiteral("v2ray is not installed (scripts/setup.sh installs it)");
            return false;
        }
        // The same id goes into the inbound and into every link(), or the server would refuse the
        // client. QUuid adds braces by default, so the plain form is asked for.
        m_uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        port = freeLoopbackPort();
        // Nested braces whose elements are all pairs starting with a string become a JSON object,
        // so Json::array() marks the places where a list is meant, even one with a single element.
        const Json config = {
            {"log", {{"loglevel", "warning"}}},
            {"inbounds", Json::array({vmessInbound(port, m_uuid)})},
            {"outbounds", Json::array({{{"protocol", "freedom"}, {"sendThrough", kOutgoingAddress}}})},
        };
        const QString file = m_dir.filePath(QStringLiteral("v2ray.json"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        out.write(QByteArray::fromStdString(config.dump(2)));
        // Closing flushes the buffered text, so the file is complete before v2ray reads it.
        out.close();
        // Error output joins standard output, so the readAll() below picks up the server's message
        // from whichever channel it used.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, {QStringLiteral("-config"), file});
        // Two separate waits: a process that has started is not yet listening, so the port gets up
        // to 8 s of its own.
        if (!m_process.waitForStarted(5000) || !waitForPort(port, 8000)) {
            *error = QStringLiteral("v2ray did not start: ") + QString::fromUtf8(m_process.readAll());
            return false;
        }
        return true;
    }

    // Links differ only in their name and all lead to this one server, which lets a test make up a
    // list of several servers that really connect.
    QString link(const QString& name) const { return vmessLink(name, port, m_uuid); }

    static constexpr const char* kOutgoingAddress = "127.0.0.2";
    quint16 port = 0;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_uuid;
};

// Records each change of the headline's text and of the switch's busy flag.
class HeadlineRecorder : public QObject {
    Q_OBJECT
public:
    // The connections go by signal name because the items are known here only as QQuickItem, which
    // has neither signal. The slots run directly inside the change, so a text that lasts less than
    // one polling step is still recorded.
    HeadlineRecorder(QQuickItem* headline, QQuickItem* connectSwitch)
        : m_headline(headline), m_switch(connectSwitch) {
        connect(headline, SIGNAL(textChanged(QString)), this, SLOT(recordHeadline()));
        connect(connectSwitch, SIGNAL(busyChanged()), this, SLOT(recordBusy()));
    }
    QStringList headlines;
    QList<bool> busy;

public Q_SLOTS:
    // Reads the text at the moment of the signal. The value from before the recorder was made is
    // not in the list.
    void recordHeadline() { headlines << m_headline->property("text").toString(); }
    void recordBusy() { busy << m_switch->property("busy").toBool(); }

private:
    // Borrowed from the page and not owned; they are read only in slots that the items themselves
    // trigger.
    QQuickItem* m_headline;
    QQuickItem* m_switch;
};

// The real build after a pause, for pictures of the connecting state.
QCoro::Task<ConfigBuildResult> slowBuild(DashboardServices::BuildConfig real, LoadBalancingStrategy strategy,
                                         bool lb, bool optimize, RoutingRuleSet rules, QStringList names,
                                         QStringList links) {
    // The parameters are taken by value because the coroutine is suspended here for 3 s and they
    // must live on in its frame; references to the caller's arguments would be dangling by the
    // time the real build starts.
    co_await QCoro::sleepFor(std::chrono::milliseconds(3000));
    ConfigBuildResult built =
        co_await real(strategy, lb, optimize, std::move(rules), std::move(names), std::move(links));
    co_return built;
}

} // namespace

class TestDashboardScreen : public QObject {
    Q_OBJECT

    test::FakeBackend m_backend;
    LoopbackVmessServer m_vmess;
    QTemporaryDir m_pages;
    // Members are destroyed in reverse order, so the window goes before the page files, the v2ray
    // server and the backend that it uses.
    std::unique_ptr<QuickView> m_view;
    QList<std::pair<ToastType, QString>> m_toasts;
    // The serial of the last toast recorded. The toast signal can fire more than once for one
    // toast, and the serial keeps it from being listed twice.
    int m_lastToastSerial = -1;
    // What the subscription URL answers and what getSubscribe's data is.
    QByteArray m_subscription;
    // Read by the route's lambda on each request, so an assignment takes effect with the next
    // getSubscribe.
    Json m_subscribeData;
    int m_updateChecks = 0;

    // The imports are put in front, so the body is just the page's root item.
    QString writePage(const QString& name, const QByteArray& body) {
        const QString path = m_pages.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("import QtQuick\nimport Quolva.Ui\n" + body + "\n");
        return path;
    }

    QQuickItem* item(const QString& name) const { return m_view->item(name); }
    // The item of that name on the top page or the modal layer, not on a page
    // that is on its way out.
    QString textOf(const QString& name) const {
        // A missing item gives a readable marker instead of a crash: a QTRY_COMPARE keeps polling
        // until the item appears, and a failure names the one that was missing.
        QQuickItem* found = item(name);
        if (!found)
            return QStringLiteral("<no %1>").arg(name);
        // Items with a shownText property are read through it; the others give their plain text.
        const QVariant shown = found->property("shownText");
        return shown.isValid() ? shown.toString() : found->property("text").toString();
    }
    // A failed check returns from this helper only. The test is then marked as failed, but the
    // slot that called it goes on with its next line.
    void tap(const QString& name) {
        QQuickItem* target = item(name);
        QVERIFY2(target, qPrintable(QStringLiteral("no item %1").arg(name)));
        QVERIFY2(isShown(target), qPrintable(QStringLiteral("%1 is hidden").arg(name)));
        click(target);
    }
    // Null while no dashboard page is found, which the tests also use to wait for the page to be
    // gone.
    DashboardState* dashboard() const {
        QQuickItem* screen = item(QStringLiteral("dashboard-screen"));
        return screen ? screen->property("dashboard").value<DashboardState*>() : nullptr;
    }
    // The traffic row's figures: time, download, upload.
    QStringList trafficValues() const {
        QStringList values;
        QQuickItem* row = item(QStringLiteral("dashboard-traffic"));
        // A lambda cannot name itself, hence the std::function. The walk goes depth first in child
        // order, which gives the figures in the order they stand in the row.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            for (QQuickItem* child : at->childItems()) {
                // Types written in QML get a generated suffix on their class name, so only the
                // start is compared.
                if (QString::fromLatin1(child->metaObject()->className())
                        .startsWith(QLatin1String("MonoText")))
                    values << child->property("text").toString();
                walk(child);
            }
        };
        if (row)
            walk(row);
        return values;
    }
    // Searches all toasts since the list was last cleared, not just the visible one. A test that
    // cares which action raised a toast clears m_toasts before that action.
    bool toastShown(const QString& text) const {
        for (const auto& entry : m_toasts) {
            if (entry.second == text)
                return true;
        }
        return false;
    }
    // The collected toasts as one line, for the failure messages.
    QString toastsText() const {
        QStringList out;
        for (const auto& entry : m_toasts)
            out << entry.second;
        return out.join(QStringLiteral(" | "));
    }

    // Taps and lookups wait for this, because during a transition the old and the new page can
    // both exist. A missing stack fails once the QTRY time has run out.
    void waitStackIdle() {
        QQuickItem* stack = item(QStringLiteral("navigator"));
        QTRY_VERIFY(stack && !stack->property("busy").toBool());
    }

    // A fresh dashboard page in place of whatever is shown, after its start-up.
    void openDashboard() {
        Navigator::instance()->go(QStringLiteral("/dashboard"), false, true);
        waitStackIdle();
        QTRY_VERIFY(dashboard() && dashboard()->isMounted());
        // The running refresh timer is taken as the end of the page's start-up. It gets 8 s rather
        // than the default 5 s of QTRY_VERIFY.
        QTRY_VERIFY_WITH_TIMEOUT(dashboard()->refreshTimerActive(), 8000);
        // The address lookup finishes on its own schedule, so tests start only after it; otherwise
        // they might read "checking..." where an address is expected.
        QTRY_VERIFY(!textOf(QStringLiteral("dashboard-ip")).endsWith(QStringLiteral("checking...")));
    }

    void closeMessagePage(const QString& title) {
        // The title is checked first, so the wrong message page is not closed by mistake. The
        // fixed pauses leave time for the page to come in and to go out.
        QTRY_COMPARE(textOf(QStringLiteral("message-title")), title);
        QTRY_VERIFY(isShown(item(QStringLiteral("message-close"))));
        QTest::qWait(250);
        tap(QStringLiteral("message-close"));
        QTRY_COMPARE(Navigator::instance()->modalCount(), 0);
        QTest::qWait(250);
    }

    // The plan sheet over the dashboard: the backend's offered plan as its card, then Close.
    void closePlanSheet() {
        QTRY_VERIFY(item(QStringLiteral("plans-card-0")));
        // The price comes from the plan the fake backend offers, so this also shows that the sheet
        // has loaded its data.
        QCOMPARE(textOf(QStringLiteral("plans-card-0-price")), QStringLiteral("50,000đ"));
        QTRY_VERIFY(isShown(item(QStringLiteral("plans-close"))));
        QTest::qWait(250);
        tap(QStringLiteral("plans-close"));
        QTRY_COMPARE(Navigator::instance()->modalCount(), 0);
        // The modal count and the plan dialog's own flag are separate, and a later press of the
        // buy action must find both reset.
        QTRY_VERIFY(!planDialogOpen());
        QTest::qWait(250);
    }

    void setSubscribeData(const Json& data) { m_subscribeData = data; }
    // What the sign-in stored and what the backend answers from now on.
    void signedInWith(const Json& data) {
        // The stored copy and the backend's answer are set together; if they differed, the shown
        // plan would change as soon as a refresh replaced the stored one.
        setSubscribeData(data);
        QVERIFY(QCoro::waitFor(setEncryptedString(QString::fromLatin1(prefs::kSubscribeInfo),
                                                  QString::fromStdString(data.dump()))));
    }
    // The defaults are a healthy plan: 30 days left and 11 MiB used of 107374182400 bytes, which
    // is 100 GiB. A negative expiresIn puts the end in the past.
    Json planData(qint64 expiresIn = 30 * 86400, qint64 used = 11 * 1048576, qint64 total = 107374182400LL) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Usage is split into upload and download so that the parts add up exactly even when 4
        // does not divide it: for 10 bytes, u is 10 / 4 = 2 and d is 10 - 2 = 8.
        return Json{
            {"plan", {{"id", 15}, {"name", "Premium"}}},
            {"plan_id", 15},
            {"user_id", 4711},
            {"expired_at", now + expiresIn},
            {"u", used / 4},
            {"d", used - used / 4},
            {"transfer_enable", total},
            {"subscribe_url", m_backend.url(QStringLiteral("api/v1/client/subscribe?token=t")).toStdString()},
            {"subscription_id", 1}};
    }

    // Downloads through the connection's SOCKS port.
    qint64 fetchThroughTunnel(int socksPort) {
        // Returns the number of bytes received, or -1 on a network error or after 10 s. A test can
        // therefore compare it directly with the size of the body it expects.
        QNetworkAccessManager client;
        client.setProxy(
            QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), quint16(socksPort)));
        QNetworkRequest request(QUrl(m_backend.url(test::FakeBackend::downloadPath())));
        request.setSslConfiguration(backendTlsConfiguration());
        // The manager is the reply's parent. The reply is declared later and so deleted first,
        // which takes it off the parent and avoids a second delete.
        std::unique_ptr<QNetworkReply> reply(client.get(request));
        QElapsedTimer clock;
        clock.start();
        // Waits by running the event loop, which the download needs to make progress; a plain
        // sleep would stall it.
        while (!reply->isFinished() && clock.elapsed() < 10000)
            QTest::qWait(20);
        return reply->isFinished() && reply->error() == QNetworkReply::NoError ? reply->readAll().size() : -1;
    }

    void saveShot(const QString& name) {
        const QString dir = qEnvironmentVariable("QUOLVA_TEST_SHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        m_view->window.grabWindow().save(dir + u'/' + name + QStringLiteral(".png"));
    }

    // The same moment in both themes and both languages.
    void saveShots(const QString& state) {
        // Checked here as well as in saveShot(), so a normal run is spared the four waits of 320
        // ms below.
        if (qEnvironmentVariableIsEmpty("QUOLVA_TEST_SHOTS"))
            return;
        for (const bool dark : {false, true}) {
            for (const char* language : {"vi", "en"}) {
                Theme::instance()->setDark(dark);
                setAppTextsLanguage(QString::fromLatin1(language));
                // Gives the page time to redraw in the new theme and language before the picture
                // is taken.
                QTest::qWait(320);
                saveShot(QStringLiteral("dashboard-%1-%2-%3")
                             .arg(state, dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                  QString::fromLatin1(language)));
            }
        }
        // Back to light and English: the checks that follow a picture compare English texts.
        Theme::instance()->setDark(false);
        setAppTextsLanguage(QStringLiteral("en"));
        QTest::qWait(50);
    }

private Q_SLOTS:
    void initTestCase() {
        // The style has to be chosen before the first QML that uses Qt Quick Controls is loaded.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        loadAppFonts();
        // Opened before anything is stored, since the sign-in data and the settings below are
        // written to it.
        QVERIFY(QCoro::waitFor(openPreferenceStore()));
        QVERIFY(m_backend.start());
        // Follows start(), so that the address handed to the app belongs to a backend that is
        // already running.
        m_backend.useAsDeployment();
        QString error;
        QVERIFY2(m_vmess.start(&error), qPrintable(error));

        // The IP-information service answers with the caller's address.
        m_backend.route("GET", QStringLiteral("json"), [](const test::RecordedRequest& request) {
            return test::FakeAnswer::json(
                {{"ip", request.peerAddress.toStdString()}, {"city", "Hanoi"}, {"country", "VN"}});
        });
        // Captures this and not the text, so each request gets the value the running test has set.
        m_backend.route(
            "GET", QStringLiteral("api/v1/client/subscribe"),
            [this](const test::RecordedRequest&) { return test::FakeAnswer::text(m_subscription); });
        m_backend.route("GET", QStringLiteral("api/v3/user/getSubscribe"),
                        [this](const test::RecordedRequest&) {
                            return test::FakeAnswer::json({{"data", m_subscribeData}});
                        });

        QVERIFY(QCoro::waitFor(
            setEncryptedString(QString::fromLatin1(prefs::kAuthData), m_backend.account().authData)));
        // A device identity of the test's own.
        const QString release =
            writeTestFile(m_pages, QStringLiteral("os-release"),
                          "NAME=\"Debian GNU/Linux\"\nID=debian\nPRETTY_NAME=\"Debian GNU/Linux 12\"\n");
        const QString machine =
            writeTestFile(m_pages, QStringLiteral("machine-id"), "5f3c0e1d2b7a4c9e8d6f1a2b3c4d5e6f\n");
        // Fixed system files make the hardware id independent of the machine that runs the test.
        setDeviceIdentitySources({{release}, machine});
        readSettingsModel()->setAppLocale(QStringLiteral("en"));

        // The update check lives in another area; counted here.
        dashboardServices().checkAppUpdate = [this](DashboardServices::BeforeInstall) { ++m_updateChecks; };
        // Replaced by an empty action, so a request to quit does not end the test run.
        dashboardServices().quitApp = [] {};
        // The servers screen and the plan sheet, as the app's route table hands them in.
        registerAppPages();

        connect(ToastService::instance(), &ToastService::toastChanged, this, [this] {
            ToastService* toasts = ToastService::instance();
            // Changes that hide a toast or touch one already listed are skipped, so the list holds
            // one entry for each toast shown.
            if (toasts->isVisible() && toasts->serial() != m_lastToastSerial) {
                m_lastToastSerial = toasts->serial();
                m_toasts.append({ToastType(toasts->typeIndex()), toasts->text()});
            }
        });

        const QString blank =
            writePage(QStringLiteral("Blank.qml"), "Rectangle { objectName: \"blank-page\" }");
        const QString login =
            writePage(QStringLiteral("Login.qml"), "Rectangle { objectName: \"login-stub\" }");
        const QString settings =
            writePage(QStringLiteral("Settings.qml"), "Rectangle { objectName: \"settings-stub\" }");
        Navigator* nav = Navigator::instance();
        // The navigator is a singleton, so it is reset first, then given a router, and has its
        // routes in place before the root view loads. The blank page at "/" is where cleanup()
        // goes to leave the dashboard.
        nav->resetForTesting();
        nav->createRouter();
        nav->registerRoute(QStringLiteral("/"), QUrl::fromLocalFile(blank));
        nav->registerRoute(QStringLiteral("/login"), QUrl::fromLocalFile(login));
        nav->registerRoute(QStringLiteral("/settings"), QUrl::fromLocalFile(settings));
        // The dashboard is the app's own page from its resources, while the login and settings
        // pages are stubs that only show that navigation arrived.
        nav->registerRoute(QStringLiteral("/dashboard"),
                           QUrl(QStringLiteral("qrc:/Quolva/Dashboard/DashboardScreen.qml")));

        m_view = std::make_unique<QuickView>(420, 860);
        m_view->loadAppRoot();
        QVERIFY(m_view->root);
        // An unexposed window draws nothing, so the tests start only once it is on the (offscreen)
        // display.
        QVERIFY(QTest::qWaitForWindowExposed(&m_view->window));
    }

    void init() {
        // The usual subscription: one link to the local server, base64 encoded as a whole.
        m_subscription = m_vmess.link(QStringLiteral("Loopback VMess")).toUtf8().toBase64();
        // Ends a failure set with failWith(), so the 403 of one test does not reach the next.
        m_backend.clearSwitches();
        PreferenceStore* store = PreferenceStore::instance();
        // These keys are written in the course of a test or would change how the page starts, so
        // each test begins without them.
        for (const char* key :
             {prefs::kIsAutoConnect, prefs::kTimeServer, prefs::kLoadBalancingProfileIndex, prefs::kDataList})
            QVERIFY(QCoro::waitFor(store->remove(QString::fromLatin1(key))));
        signedInWith(planData());
        // The list is also cached, so removing the stored one above is not enough to forget the
        // servers of the previous test.
        clearServerListCache();
        // Set again each time because the expired-session test ends with this flag cleared.
        QVERIFY(QCoro::waitFor(setBoolPref(QString::fromLatin1(prefs::kIsLoginWeb), true)));
        QVERIFY(QCoro::waitFor(setIntPref(QString::fromLatin1(prefs::kDataIndex), 0)));
        QVERIFY(QCoro::waitFor(
            setEncryptedString(QString::fromLatin1(prefs::kConnectionType), QStringLiteral("proxy"))));
        QVERIFY(QCoro::waitFor(readSettingsModel()->setLoadBalanced(false)));
        ToastService::instance()->dismissAll();
        // Cleared after the dismissal, so the test starts with no toast on screen and none in the
        // list.
        m_toasts.clear();
    }

    void cleanup() {
        // Leaving the dashboard stops its connection.
        Navigator::instance()->go(QStringLiteral("/"), false, true);
        waitStackIdle();
        // Waits until the page itself is gone, so that the next openDashboard() cannot find the
        // old one and take it for its own.
        QTRY_VERIFY(!dashboard());
        QTest::qWait(100);
    }

    // A screen missing from the table is a programming error: logged as one, and the page
    // in its place shows a translated title and the translated unknown-error text.
    void missingScreenIsLoggedAsAnError_data() {
        QTest::addColumn<bool>("plans"); // the plan sheet, else the servers screen
        // The tag is more than a label: the test builds the expected log message from it.
        QTest::newRow("servers screen") << false;
        QTest::newRow("plan purchase sheet") << true;
    }
    void missingScreenIsLoggedAsAnError() {
        QFETCH(bool, plans);
        openDashboard();
        // A reference into the services, so that assigning an empty URL here changes what the
        // dashboard sees.
        QUrl& screen = plans ? dashboardServices().planPurchaseSheet : dashboardServices().serverListScreen;
        const QUrl linked = screen;
        screen = QUrl();
        const QByteArray logged = QByteArrayLiteral("quolva: the dashboard has no ") +
                                  QTest::currentDataTag() +
                                  QByteArrayLiteral(" registered; the app's routes should name one");
        // Has to come before the action. It also makes the message compulsory: the test fails if
        // it is not logged.
        QTest::ignoreMessage(QtCriticalMsg, logged.constData());
        // Called directly, because the usage card with its buy button is hidden for the healthy
        // default plan.
        if (plans)
            dashboard()->pressBuyMore();
        else
            tap(QStringLiteral("dashboard-change-server"));
        QTRY_COMPARE(textOf(QStringLiteral("message-text")),
                     QStringLiteral("An unknown error occurred. Please try again."));
        closeMessagePage(QStringLiteral("Cannot open this page"));
        QCOMPARE(Navigator::instance()->currentPath(), QStringLiteral("/dashboard"));
        // The services are shared by all tests, so the real page is put back.
        screen = linked;
    }

    // Connect in pure proxy mode to the local vmess server and back.
    void connectThroughLocalServer() {
        openDashboard();
        QCOMPARE(textOf(QStringLiteral("dashboard-server-title")), QStringLiteral("Loopback VMess"));
        QCOMPARE(textOf(QStringLiteral("dashboard-headline")), QStringLiteral("Disconnected"));
        QCOMPARE(textOf(QStringLiteral("dashboard-ip")), QStringLiteral("Real IP") + kSeparator +
                                                             QStringLiteral("127.0.0.1") + kSeparator +
                                                             QStringLiteral("Hanoi"));
        QCOMPARE(trafficValues(), (QStringList{"00:00:00", "--", "--"}));
        // With 30 days left and 11 MiB of 100 GiB used there is nothing to warn about, so the card
        // stays hidden.
        QVERIFY(!item(QStringLiteral("dashboard-usage-card"))->isVisible());
        saveShots(QStringLiteral("disconnected"));

        // Every headline the press shows, in order, and whether the switch was busy
        // then (a fast start may pass through them within the tap).
        HeadlineRecorder recorder(item(QStringLiteral("dashboard-headline")),
                                  item(QStringLiteral("dashboard-switch")));
        tap(QStringLiteral("dashboard-switch"));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("dashboard-headline")), QStringLiteral("Connected"),
                                  15000);
        // The initial Disconnected is not in the list, since only changes are recorded. An extra
        // step such as a short return to Disconnected would show up here.
        QCOMPARE(recorder.headlines.join(QLatin1Char('|')), QStringLiteral("Connecting...|Connected"));
        QCOMPARE(recorder.busy, (QList<bool>{true, false}));
        // Started after the headline was seen, so it runs slightly behind the real connection
        // time; the limits below allow for that.
        QElapsedTimer sinceConnected;
        sinceConnected.start();
        // The old address is dropped at once and not shown as the new one. This is read without
        // waiting, before the lookup 2 s later can fill it in.
        QCOMPARE(textOf(QStringLiteral("dashboard-ip")),
                 QStringLiteral("New IP") + kSeparator + QStringLiteral("checking..."));
        QCOMPARE(textOf(QStringLiteral("dashboard-server-subtitle")), QStringLiteral("Connected"));
        QVERIFY(item(QStringLiteral("dashboard-switch"))->property("value").toBool());

        // The address is looked up through the tunnel 2 s after the change.
        const QString tunnelled = QStringLiteral("New IP") + kSeparator +
                                  QLatin1String(LoopbackVmessServer::kOutgoingAddress) + kSeparator +
                                  QStringLiteral("Hanoi");
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("dashboard-ip")), tunnelled, 12000);
        // An earlier address could not have come from the delayed lookup. The limit is 1900 ms and
        // not 2000 because the clock started a little late.
        QVERIFY2(sinceConnected.elapsed() >= 1900, qPrintable(QString::number(sinceConnected.elapsed())));

        // The time counts; the download grows with traffic.
        // A slow address lookup may let the counter pass 3 s before this line runs, so it is
        // read as a duration that has reached 3 s and runs no faster than the clock.
        const auto countedSeconds = [this] {
            // An absent or unreadable figure gives -1, which keeps the wait below polling instead
            // of passing as 0.
            const QTime counted = QTime::fromString(trafficValues().value(0), QStringLiteral("HH:mm:ss"));
            return counted.isValid() ? counted.msecsSinceStartOfDay() / 1000 : -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(countedSeconds() >= 3, 6000);
        // One second of tolerance for the late clock: at 3400 ms elapsed, 3400 / 1000 + 1 allows a
        // counter of up to 4.
        QVERIFY2(countedSeconds() <= sinceConnected.elapsed() / 1000 + 1,
                 qPrintable(trafficValues().value(0) + QLatin1Char(' ') +
                            QString::number(sinceConnected.elapsed())));
        const QString before = trafficValues().value(1);
        // Before the transfer the figure is still small; a value already in MB would make the
        // check for at least 200 KB below meaningless.
        QVERIFY(before.endsWith(QLatin1String(" B")) || before.endsWith(QLatin1String(" KB")));
        const int socksPort = dashboard()->engine()->socksPort();
        QCOMPARE(fetchThroughTunnel(socksPort), qint64(test::FakeBackend::downloadBody().size()));
        // The figure is refreshed periodically, so it is polled. The text has the form "256.00
        // KB", and its first word is read as the number.
        QTRY_VERIFY_WITH_TIMEOUT(trafficValues().value(1).endsWith(QLatin1String(" KB")) &&
                                     trafficValues().value(1).split(QLatin1Char(' ')).first().toDouble() >=
                                         200,
                                 4000);
        QVERIFY(trafficValues().value(2) != QLatin1String("--"));
        saveShots(QStringLiteral("connected"));

        // Disconnect: the cooldown holds the switch; a press that reaches it then
        // is answered with the wait.
        tap(QStringLiteral("dashboard-switch"));
        QTRY_COMPARE(dashboard()->stateName(), QStringLiteral("DISCONNECTED"));
        // Read right after the state changes, while the cooldown still runs; the page must not say
        // Disconnected yet.
        QCOMPARE(textOf(QStringLiteral("dashboard-headline")), QStringLiteral("Please wait..."));
        QVERIFY(item(QStringLiteral("dashboard-switch"))->property("busy").toBool());
        QCOMPARE(trafficValues(), (QStringList{"00:00:00", "--", "--"}));
        tap(QStringLiteral("dashboard-switch")); // ignored by the busy switch
        QVERIFY(!toastShown(QStringLiteral("Please wait 2 seconds...")));
        // Goes past the switch straight to the page's state, since the busy switch has just
        // swallowed the tap.
        dashboard()->pressSwitch(true);
        QTRY_VERIFY(toastShown(QStringLiteral("Please wait 2 seconds...")));
        QCOMPARE(textOf(QStringLiteral("toast-text")), QStringLiteral("Please wait 2 seconds..."));
        // The cooldown is 2 s, so 3 s leaves a margin.
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("dashboard-headline")),
                                  QStringLiteral("Disconnected"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("dashboard-ip")),
                                  QStringLiteral("Real IP") + kSeparator + QStringLiteral("127.0.0.1") +
                                      kSeparator + QStringLiteral("Hanoi"),
                                  10000);
        QVERIFY(readIntPref(QString::fromLatin1(prefs::kTimeConnected)));
    }

    // The refusals of the connect press, as the backend's answers make them.
    void connectRefusals_data() {
        QTest::addColumn<int>("kind"); // 0 no plan, 1 expired, 2 empty list, 3 data used up
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("connects");
        QTest::newRow("no plan") << 0 << "No subscription, please purchase a plan and try again!!" << false;
        QTest::newRow("expired") << 1 << "Subscription expired, please renew and reload info!!" << false;
        QTest::newRow("empty list") << 2 << "" << false;
        QTest::newRow("data used up: warned, still connects")
            << 3 << "You have run out of data, connection may be interrupted. Please purchase more data."
            << true;
    }
    void connectRefusals() {
        QFETCH(int, kind);
        QFETCH(QString, toast);
        QFETCH(bool, connects);
        if (kind == 0) {
            Json data = planData();
            // An assignment of nullptr stores a JSON null: the plan key is present but has no
            // value.
            data["plan"] = nullptr;
            signedInWith(data);
        } else if (kind == 1) {
            signedInWith(planData(-3600));
        } else if (kind == 2) {
            // init() has removed the stored list as well, so the page has no server from either
            // source.
            m_subscription = "bm90IGEgbGluaw=="; // no server in it
        } else {
            // 2000 bytes used of 1000 with 30 days left, so only the data is exhausted and not the
            // time.
            signedInWith(planData(30 * 86400, 2000, 1000));
        }
        openDashboard();
        if (kind == 0) {
            // The buy-first prompt, once, with the plan sheet.
            QTRY_VERIFY(toastShown(QStringLiteral("Please purchase a plan first!!")));
            closePlanSheet();
        }
        if (kind == 1 || kind == 3) {
            QVERIFY(item(QStringLiteral("dashboard-usage-card"))->isVisible());
            QCOMPARE(textOf(QStringLiteral("dashboard-usage-warning")),
                     kind == 1 ? QStringLiteral("Plan expired.") : QStringLiteral("Data exhausted."));
        }
        if (kind == 3)
            saveShots(QStringLiteral("usage-card"));
        // Opening the page may raise toasts of its own; from here on the list shows only what the
        // press causes.
        m_toasts.clear();
        tap(QStringLiteral("dashboard-switch"));
        // An empty expectation means silence. Silence cannot be polled for, so the test waits 300
        // ms and then requires an empty list.
        if (toast.isEmpty()) {
            QTest::qWait(300);
            QVERIFY2(m_toasts.isEmpty(), qPrintable(toastsText()));
        } else {
            QTRY_VERIFY2(toastShown(toast), qPrintable(toastsText()));
        }
        if (connects) {
            QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("dashboard-headline")),
                                      QStringLiteral("Connected"), 15000);
        } else {
            // Leaves time for a connection that should not happen to show itself before the state
            // is read.
            QTest::qWait(200);
            QCOMPARE(textOf(QStringLiteral("dashboard-headline")), QStringLiteral("Disconnected"));
            QVERIFY(!dashboard()->connecting());
        }
    }

    // A load-balanced group with one link that cannot be built connects with the
    // rest and says what it skipped.
    void skippedServersToast() {
        m_subscription = "bm90IGEgbGluaw=="; // keeps the stored list
        QList<ServerEntry> list;
        for (const char* name : {"Loopback A", "Broken", "Loopback B"}) {
            ServerEntry entry;
            entry.name = QString::fromLatin1(name);
            entry.flag = QStringLiteral("JP");
            // The two loopback entries get working links with their own names, and the middle one
            // a text that is no link, so the failure is neither first nor last.
            entry.data = QLatin1String(name) == QLatin1String("Broken") ? QStringLiteral("not a link")
                                                                        : m_vmess.link(entry.name.value());
            list << entry;
        }
        // Stored before the page opens, since the page takes its list and mode from there at
        // start-up.
        QVERIFY(QCoro::waitFor(saveServerList(list)));
        QVERIFY(QCoro::waitFor(readSettingsModel()->setLoadBalanced(true)));
        openDashboard();
        // Only the first 11 characters are compared, the count with its separator; the profile's
        // description follows them.
        QCOMPARE(textOf(QStringLiteral("dashboard-server-subtitle")).left(11),
                 QStringLiteral("3 servers \u00B7"));
        tap(QStringLiteral("dashboard-switch"));
        QTRY_VERIFY2(
            toastShown(QStringLiteral(" Skipped 1 error server(s). Broken: link cấu hình không hợp lệ")),
            qPrintable(toastsText()));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("dashboard-headline")), QStringLiteral("Connected"),
                                  15000);
        // The card keeps the mode the connection was built with.
        QVERIFY(QCoro::waitFor(readSettingsModel()->setLoadBalanced(false)));
        QTest::qWait(50);
        // The setting is off by now, so a true value can only come from the way the running
        // connection was built. The count stays at 3, with the skipped server included.
        QVERIFY(dashboard()->effectiveLoadBalanced());
        QVERIFY(textOf(QStringLiteral("dashboard-server-subtitle")).startsWith(QStringLiteral("3 servers")));
    }

    // A single server whose link cannot be built: the configuration error, 6 s.
    void configErrorToast() {
        m_subscription = "bm90IGEgbGluaw==";
        ServerEntry broken;
        broken.name = QStringLiteral("Broken");
        broken.data = QStringLiteral("not a link");
        // With no other server in the list there is nothing to fall back on, so the failed link
        // ends the whole attempt.
        QVERIFY(QCoro::waitFor(saveServerList({broken})));
        openDashboard();
        tap(QStringLiteral("dashboard-switch"));
        const QString expected = QStringLiteral("Cannot create config: An unknown error occurred. Please try "
                                                "again. \u2014 Broken: link cấu hình không hợp lệ");
        QTRY_VERIFY2(toastShown(expected), qPrintable(toastsText()));
        QCOMPARE(m_toasts.last().first, ToastType::err);
        // The connecting flag has to fall after the error too, or the switch would stay busy.
        QTRY_VERIFY(!dashboard()->connecting());
        QCOMPARE(textOf(QStringLiteral("dashboard-headline")), QStringLiteral("Disconnected"));
        QVERIFY(item(QStringLiteral("dashboard-switch"))->property("changeAction").isValid());
    }

    // A 403 during a refresh ends the session on the login route.
    void sessionExpiredGoesToLogin_data() {
        QTest::addColumn<bool>("manual");
        QTest::newRow("background refresh") << false;
        QTest::newRow("update button") << true;
    }
    void sessionExpiredGoesToLogin() {
        QFETCH(bool, manual);
        // For the button the page is opened first, so that only the press meets the 403. In the
        // other case the failure is set before the page exists, and its start-up refresh meets it.
        if (manual)
            openDashboard();
        m_backend.failWith(QStringLiteral("api/v3/user/getSubscribe"), 403,
                           QStringLiteral("Not logged in or session expired"));
        if (manual)
            tap(QStringLiteral("dashboard-refresh"));
        else
            Navigator::instance()->go(QStringLiteral("/dashboard"), false, true);
        // The background case does not use openDashboard(), whose waits expect a page that stays.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentPath(), QStringLiteral("/login"), 8000);
        waitStackIdle();
        QTRY_VERIFY(item(QStringLiteral("login-stub")));
        QTRY_VERIFY(!dashboard());
        // The login flag is cleared as well, so the app does not count as signed in on its next
        // start.
        QVERIFY(!readBoolPref(QString::fromLatin1(prefs::kIsLoginWeb)));
        QVERIFY(toastShown(QStringLiteral("Session expired, please log in again!")));
    }

    // The update button: the refreshing state for at least 700 ms, then the result.
    void updateButton() {
        openDashboard();
        m_toasts.clear();
        QElapsedTimer clock;
        // Started before the tap, so the measured time includes the whole refresh and the 700 ms
        // check cannot fail through a late clock.
        clock.start();
        tap(QStringLiteral("dashboard-refresh"));
        // Read without polling: the minimum duration keeps this text up even when the backend
        // answers at once.
        QCOMPARE(textOf(QStringLiteral("dashboard-server-subtitle")), QStringLiteral("Updating\u2026"));
        QTRY_VERIFY_WITH_TIMEOUT(toastShown(QStringLiteral("Plan info and servers updated")), 8000);
        QVERIFY(clock.elapsed() >= 700);
        QTRY_COMPARE(textOf(QStringLiteral("dashboard-server-subtitle")), QStringLiteral("Ready"));
        // The button shows the success phase.
        QTRY_COMPARE(item(QStringLiteral("dashboard-refresh"))->property("phase").toInt(), 2);
    }

    // The change action opens the servers screen; the chosen server comes back.
    void changeServerTakesTheChosenIndex() {
        QVERIFY2(!dashboardServices().serverListScreen.isEmpty(), "the servers screen is linked in");
        QStringList links;
        for (const char* name : {"One", "Two", "Three"})
            links << m_vmess.link(QString::fromLatin1(name));
        // Several servers are one link per line, encoded together.
        m_subscription = links.join(QLatin1Char('\n')).toUtf8().toBase64();
        openDashboard();
        QCOMPARE(textOf(QStringLiteral("dashboard-server-title")), QStringLiteral("One"));
        tap(QStringLiteral("dashboard-change-server"));
        waitStackIdle();
        QTRY_VERIFY(item(QStringLiteral("servers-screen")));
        // Index 0 comes from init(); the servers screen is told the current choice so that it can
        // mark it.
        QCOMPARE(item(QStringLiteral("servers-screen"))->property("initialIndex").toInt(), 0);
        QCOMPARE(item(QStringLiteral("servers-screen"))->property("balanceMode").toBool(), false);
        QTRY_VERIFY(item(QStringLiteral("servers-row-2")));
        // Rows count from 0, so row 2 is the third server.
        tap(QStringLiteral("servers-row-2"));
        waitStackIdle();
        QTRY_COMPARE(Navigator::instance()->currentPath(), QStringLiteral("/dashboard"));
        QTRY_COMPARE(textOf(QStringLiteral("dashboard-server-title")), QStringLiteral("Three"));
        // The choice must be stored too and not just shown, so that it outlasts the page.
        QCOMPARE(readSelectedServerIndex(), 2);
    }

    // A refresh on the servers screen stores a new list; back on the dashboard
    // without a choice, the card shows (and would connect with) the new list.
    void serversScreenRefreshReachesTheDashboard() {
        m_subscription = m_vmess.link(QStringLiteral("Before")).toUtf8().toBase64();
        openDashboard();
        QCOMPARE(textOf(QStringLiteral("dashboard-server-title")), QStringLiteral("Before"));
        tap(QStringLiteral("dashboard-change-server"));
        waitStackIdle();
        QTRY_VERIFY(item(QStringLiteral("servers-row-0")));
        // Changed while the servers screen is open, so the dashboard underneath has only seen
        // Before.
        m_subscription = m_vmess.link(QStringLiteral("After")).toUtf8().toBase64();
        tap(QStringLiteral("servers-refresh"));
        // The toast marks the end of the refresh; going back earlier could return before the new
        // list is stored.
        QTRY_VERIFY_WITH_TIMEOUT(toastShown(QStringLiteral("Update Server Successfully !!")), 8000);
        tap(QStringLiteral("servers-back"));
        waitStackIdle();
        QTRY_COMPARE(Navigator::instance()->currentPath(), QStringLiteral("/dashboard"));
        QTRY_COMPARE(textOf(QStringLiteral("dashboard-server-title")), QStringLiteral("After"));
    }

    // Connected in balance mode: a new profile is stored and announced for the
    // next connection.
    void changeProfileWhileConnected() {
        QVERIFY(QCoro::waitFor(readSettingsModel()->setLoadBalanced(true)));
        openDashboard();
        tap(QStringLiteral("dashboard-switch"));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("dashboard-headline")), QStringLiteral("Connected"),
                                  15000);
        tap(QStringLiteral("dashboard-change-server"));
        waitStackIdle();
        QTRY_VERIFY(item(QStringLiteral("servers-screen")));
        QCOMPARE(item(QStringLiteral("servers-screen"))->property("balanceMode").toBool(), true);
        QTRY_VERIFY(item(QStringLiteral("servers-row-1")));
        // In balance mode the rows are profiles and not servers, so this picks profile 1.
        tap(QStringLiteral("servers-row-1"));
        waitStackIdle();
        QTRY_VERIFY(toastShown(QStringLiteral("New mode will be applied on next connection")));
        QCOMPARE(readLoadBalanceProfile(), 1);
        // The running connection keeps the profile it was built with.
        QCOMPARE(dashboard()->effectiveProfileIndex(), 0);
        QCOMPARE(textOf(QStringLiteral("dashboard-headline")), QStringLiteral("Connected"));
    }

    // The usage card's warning row opens the plan dialog, never two at a time.
    void buyMoreOpensOneDialog() {
        // Ended a minute ago with half of the data left, so the warning names the expiry alone.
        signedInWith(planData(-60, 500, 1000));
        openDashboard();
        QVERIFY(item(QStringLiteral("dashboard-usage-card"))->isVisible());
        QCOMPARE(textOf(QStringLiteral("dashboard-usage-warning")), QStringLiteral("Plan expired."));
        QCOMPARE(textOf(QStringLiteral("dashboard-usage-days")), QStringLiteral("EXP Expired"));
        QUOLVA_VERIFY_TEXTS_FIT(m_view->root);
        tap(QStringLiteral("dashboard-buy-more"));
        QTRY_COMPARE(Navigator::instance()->modalCount(), 1);
        QVERIFY(planDialogOpen());
        // The sheet covers the button, so the second press goes to the state directly. The 100 ms
        // give a second dialog time to appear before the modals are counted.
        dashboard()->pressBuyMore();
        QTest::qWait(100);
        QCOMPARE(Navigator::instance()->modalCount(), 1);
        saveShots(QStringLiteral("plan-sheet"));
        closePlanSheet();
    }

    // The menu opens the settings over the dashboard, which stays (and keeps its
    // connection) underneath.
    void menuOpensSettings() {
        openDashboard();
        tap(QStringLiteral("dashboard-menu"));
        waitStackIdle();
        QTRY_COMPARE(Navigator::instance()->currentPath(), QStringLiteral("/settings"));
        QVERIFY(item(QStringLiteral("settings-stub")));
        // The page must stay alive and mounted below the settings, since leaving it would stop its
        // connection.
        QVERIFY(dashboard() && dashboard()->isMounted());
        QVERIFY(Navigator::instance()->pop());
        waitStackIdle();
        QTRY_COMPARE(Navigator::instance()->currentPath(), QStringLiteral("/dashboard"));
    }

    // The device line copies the whole hardware id.
    void copyDeviceId() {
        openDashboard();
        // The id is fetched in the background, and "..." stands in until it arrives.
        QTRY_VERIFY(textOf(QStringLiteral("dashboard-hwid")) != QStringLiteral("..."));
        const QString id = QCoro::waitFor(hardwareIdHeader()).value_or(QString());
        QCOMPARE(textOf(QStringLiteral("dashboard-hwid")), id.left(8) + QChar(0x2026) + id.right(6));
        // The user_id of planData().
        QCOMPARE(textOf(QStringLiteral("dashboard-account-id")), QStringLiteral("4711"));
        tap(QStringLiteral("dashboard-device-id"));
        QTRY_VERIFY(toastShown(QStringLiteral("Device ID copied")));
        // The line shows a shortened id, but the clipboard must hold the full one.
        QCOMPARE(QGuiApplication::clipboard()->text(), id);
    }

    // Pictures of the connecting state (a slow build holds it) for a look.
    void connectingShots() {
        if (qEnvironmentVariableIsEmpty("QUOLVA_TEST_SHOTS"))
            QSKIP("pictures only when QUOLVA_TEST_SHOTS names a folder");
        // Kept both for the delayed build to call and for putting it back at the end.
        const DashboardServices::BuildConfig real = dashboardServices().buildConfig;
        dashboardServices().buildConfig = [real](LoadBalancingStrategy strategy, bool lb, bool optimize,
                                                 RoutingRuleSet rules, QStringList names, QStringList links) {
            return slowBuild(real, strategy, lb, optimize, std::move(rules), std::move(names),
                             std::move(links));
        };
        openDashboard();
        tap(QStringLiteral("dashboard-switch"));
        // Checked straight after the tap, while the 3 s pause holds the build.
        QVERIFY(dashboard()->connecting());
        // Four pictures take 4 * 320 + 50 = 1330 ms of waiting, plus the time to grab and save
        // them, so the pause of 3000 ms has to stay well above that.
        saveShots(QStringLiteral("connecting"));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(QStringLiteral("dashboard-headline")), QStringLiteral("Connected"),
                                  15000);
        dashboardServices().buildConfig = real;
    }
};

// Needs the full GUI application, unlike the text tests, because it opens a window and uses the
// clipboard.
QTEST_MAIN(TestDashboardScreen)
#include "tst_dashboard_screen.moc"
