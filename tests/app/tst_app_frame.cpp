// The app frame as it starts for real: the same start-up as the program, the
// root view in an offscreen window, the first-run screens driven by clicks.

#include "../ui/QuickTestSupport.h"
#include "AppFrame.h"
#include "AppRoutes.h"
#include "AppStrings.h"
#include "AppTexts.h"
#include "DashboardServices.h"
#include "Fonts.h"
#include "Navigator.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "Theme.h"
#include "ToastService.h"
#include "support/ProcessMaps.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace quolva;
using namespace quolva::testing;

class TestAppFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void firstStartGoesThroughTheFirstRunScreens();
    void signedInStartGoesToTheDashboard();
    void windowFitsTheScreen();
    void goToLoginWithClearStackLeavesOnePage();
    void damagedStoreStartsAfreshAndSaysSoOnce();
    void overlaysComeAfterTheFirstFrame();
    void webViewRouteRules();
    void webViewRouteOpensItsPageWithoutTheWebEngine();
    void webViewSaysSoWhenItsProgramFails_data();
    void webViewSaysSoWhenItsProgramFails();

private:
    // The page on top once its transition has ended (pages take no input before).
    static void settle() { QTRY_VERIFY(!Navigator::instance()->isTransitioning()); }
    QQuickItem* topPage() const { return qobject_cast<QQuickItem*>(Navigator::instance()->topPage()); }
    void start();
    QString storeFile() const {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/quolva/preferences.json");
    }

    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

void TestAppFrame::initTestCase() {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    loadAppFonts();
}

void TestAppFrame::init() {
    resetPreferenceStoreForTesting();
    Navigator::instance()->resetForTesting();
    QFile::remove(storeFile());
    // The dashboard's update check opens a page of its own above the stack; these
    // tests count the stack's pages.
    dashboardServices().checkAppUpdate = [](DashboardServices::BeforeInstall) {};
}

void TestAppFrame::cleanup() {
    m_engine.reset();
    QTest::qWait(50);
}

void TestAppFrame::start() {
    m_engine = std::make_unique<QQmlApplicationEngine>();
    const bool started = QCoro::waitFor(startApp(*m_engine));
    QVERIFY(started);
    QCOMPARE(m_engine->rootObjects().size(), 1);
    auto* window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TestAppFrame::firstStartGoesThroughTheFirstRunScreens() {
    QElapsedTimer elapsed;
    elapsed.start();
    start();
    QCOMPARE(Navigator::instance()->currentPath(), QStringLiteral("/"));
    QCOMPARE(topPage()->objectName(), QStringLiteral("start-screen"));
    QCOMPARE(AppTexts::instance()->localeName(), QStringLiteral("vi_VN"));
    QCOMPARE(Theme::instance()->dark(), false); // system mode on a light desktop

    // After the first frame and 500 ms: the language choice, in place of the start screen.
    QTRY_COMPARE_WITH_TIMEOUT(topPage()->objectName(), QStringLiteral("language-screen"), 3000);
    QVERIFY(elapsed.elapsed() >= 500);
    QTRY_COMPARE(Navigator::instance()->depth(), 1);
    settle();
    QQuickItem* screen = topPage();
    QCOMPARE(screen->property("selectedCode").toString(), QStringLiteral("vi"));
    QCOMPARE(findItem(screen, "language-title")->property("text").toString(),
             QStringLiteral("Chọn ngôn ngữ"));
    QCOMPARE(findItem(screen, "language-dot-vi")->property("color").value<QColor>(), QColor(0xd41835));
    QCOMPARE(findItem(screen, "language-dot-en")->property("color").value<QColor>().alpha(), 0);
    // The main action has the keyboard: Enter would continue.
    QTRY_VERIFY(findItem(screen, "language-continue")->hasActiveFocus());

    // A tap selects; nothing is stored before Continue.
    click(findItem(screen, "language-tile-en"));
    QCOMPARE(screen->property("selectedCode").toString(), QStringLiteral("en"));
    QVERIFY(!readEncryptedString(prefs::kLocale).has_value());
    click(findItem(screen, "language-tile-vi"));

    click(findItem(screen, "language-continue"));
    QTRY_COMPARE(topPage()->objectName(), QStringLiteral("welcome-screen"));
    QTRY_COMPARE(Navigator::instance()->depth(), 1);
    settle();
    QCOMPARE(readEncryptedString(prefs::kLocale).value_or(QString()), QStringLiteral("vi"));
    QCOMPARE(findItem(topPage(), "welcome-login")->property("text").toString(), QStringLiteral("Đăng nhập"));
    QTRY_VERIFY(findItem(topPage(), "welcome-login")->hasActiveFocus());
    QVERIFY(!readBoolPref(prefs::kOnboarded));

    click(findItem(topPage(), "welcome-login"));
    QTRY_COMPARE(Navigator::instance()->currentPath(), QStringLiteral("/login"));
    QTRY_COMPARE(Navigator::instance()->depth(), 1);
    QVERIFY(readBoolPref(prefs::kOnboarded));

    // Both entries reached the disk.
    QVERIFY(QCoro::waitFor(reloadPreferences()));
    QVERIFY(readBoolPref(prefs::kOnboarded));
    QCOMPARE(readEncryptedString(prefs::kLocale).value_or(QString()), QStringLiteral("vi"));
}

void TestAppFrame::signedInStartGoesToTheDashboard() {
    QVERIFY(QCoro::waitFor(openPreferenceStore()));
    QVERIFY(QCoro::waitFor(setBoolPref(prefs::kIsLoginWeb, true)));
    start();
    QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentPath(), QStringLiteral("/dashboard"), 3000);
    QTRY_COMPARE(Navigator::instance()->depth(), 1);
}

// The phone-width window, no taller than the screen's free area (the offscreen
// screen is 800x600, like a small desktop without a window manager).
void TestAppFrame::windowFitsTheScreen() {
    start();
    auto* window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
    const QRect free = window->screen()->availableGeometry();
    QCOMPARE(window->width(), std::min(420, free.width()));
    QCOMPARE(window->height(), std::max(560, std::min(760, free.height())));
}

void TestAppFrame::goToLoginWithClearStackLeavesOnePage() {
    QVERIFY(QCoro::waitFor(openPreferenceStore()));
    QVERIFY(QCoro::waitFor(setBoolPref(prefs::kIsLoginWeb, true)));
    // With a plan: without one the dashboard opens the plan sheet above the stack.
    QVERIFY(
        QCoro::waitFor(setEncryptedString(prefs::kSubscribeInfo, QStringLiteral(R"({"plan":{"id":1}})"))));
    start();
    Navigator* nav = Navigator::instance();
    QTRY_COMPARE_WITH_TIMEOUT(nav->currentPath(), QStringLiteral("/dashboard"), 3000);
    QTRY_COMPARE(nav->depth(), 1);

    nav->openSettings();
    QCOMPARE(nav->depth(), 2);
    QCOMPARE(nav->currentPath(), QStringLiteral("/settings"));
    // navigateTo completes when its page closes, with the value it was closed with.
    auto about = nav->navigateTo(QStringLiteral("/about"));
    QCOMPARE(nav->depth(), 3);
    QVERIFY(!about.isReady());
    QVERIFY(nav->pop(QStringLiteral("done")));
    QTRY_VERIFY(about.isReady());
    const NavigationResult closed = QCoro::waitFor(std::move(about));
    QVERIFY(closed.routeFound);
    QCOMPARE(closed.value.toString(), QStringLiteral("done"));
    QTRY_COMPARE(nav->depth(), 2);

    // An unknown route: a debug line, and the current page stays.
    QTest::ignoreMessage(QtDebugMsg, "No registered route was found to handle '/nowhere'.");
    nav->go(QStringLiteral("/nowhere"));
    QCOMPARE(nav->depth(), 2);
    QCOMPARE(nav->currentPath(), QStringLiteral("/settings"));

    // Modal pages over the old stack close with it ("Session expired" over an open page).
    auto message = nav->showMessagePage(QStringLiteral("Title"), QStringLiteral("Message"));
    nav->openSheet(QUrl(QStringLiteral("qrc:/Quolva/Ui/MessagePage.qml")));
    QCOMPARE(nav->modalCount(), 2);

    nav->goToLogin(true);
    QCOMPARE(nav->modalCount(), 0);
    QTRY_VERIFY(message.isReady());
    QTRY_COMPARE(nav->depth(), 1);
    QCOMPARE(nav->currentPath(), QStringLiteral("/login"));
    // The back action has nowhere to go.
    QVERIFY(!nav->pop());
    QCOMPARE(nav->depth(), 1);
}

void TestAppFrame::damagedStoreStartsAfreshAndSaysSoOnce() {
    QDir().mkpath(QFileInfo(storeFile()).absolutePath());
    QFile damaged(storeFile());
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(R"({"a": ")") + QByteArray(3, '\0'));
    damaged.close();
    QFile::remove(storeFile() + QStringLiteral(".damaged"));
    ToastService* toasts = ToastService::instance();
    const int toastsBefore = toasts->shownCount();

    start();
    QCOMPARE(toasts->shownCount(), toastsBefore + 1);
    // In the first frame already, though the toast card otherwise comes after it.
    auto* window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
    QVERIFY(findItem(window->contentItem(), "toast-card"));
    QCOMPARE(toasts->text(), AppStrings().storedSettingsReset());
    QVERIFY(QFileInfo::exists(storeFile() + QStringLiteral(".damaged")));
    QTRY_COMPARE_WITH_TIMEOUT(topPage()->objectName(), QStringLiteral("language-screen"), 3000);

    // The next start finds a whole store and says nothing.
    m_engine.reset();
    resetPreferenceStoreForTesting();
    Navigator::instance()->resetForTesting();
    const int toastsNow = toasts->shownCount();
    start();
    QCOMPARE(toasts->shownCount(), toastsNow);
    QFile::remove(storeFile() + QStringLiteral(".damaged"));
}

void TestAppFrame::overlaysComeAfterTheFirstFrame() {
    // What else waits for the first frame (main: listening for later starts).
    int afterFirstFrameRuns = 0;
    const auto startWithoutEvents = [this, &afterFirstFrameRuns] {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        std::function<void()> afterFirstFrame = [&afterFirstFrameRuns] { ++afterFirstFrameRuns; };
        QVERIFY(QCoro::waitFor(startApp(*m_engine, std::move(afterFirstFrame))));
    };
    const auto layerItem = [this](const char* name) {
        auto* window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
        QQuickItem* layer = findItem(window->contentItem(), QString::fromLatin1(name));
        return layer ? layer->property("item").value<QObject*>() : nullptr;
    };
    ToastService::instance()->dismissAll(); // no toast to show
    startWithoutEvents();
    QObject* window = m_engine->rootObjects().first();
    QVERIFY(!window->property("firstFrameShown").toBool()); // nothing drawn yet
    QVERIFY(!layerItem("app-modal-layer"));
    QVERIFY(!layerItem("app-toast-layer"));
    QCOMPARE(afterFirstFrameRuns, 0);
    QTRY_VERIFY(window->property("firstFrameShown").toBool());
    QCOMPARE(afterFirstFrameRuns, 1);
    QVERIFY(layerItem("app-modal-layer"));
    QVERIFY(layerItem("app-toast-layer"));

    // A modal page asked for before the first frame makes the layer there and then.
    m_engine.reset();
    Navigator::instance()->resetForTesting();
    resetPreferenceStoreForTesting();
    startWithoutEvents();
    QVERIFY(!layerItem("app-modal-layer"));
    Navigator::instance()->openMessagePage(QStringLiteral("Title"), QStringLiteral("Message"));
    QVERIFY(layerItem("app-modal-layer"));
    QCOMPARE(Navigator::instance()->modalCount(), 1);
}

void TestAppFrame::webViewRouteRules() {
    registerAppRoutes();
    Navigator* nav = Navigator::instance();
    const QString location = QStringLiteral(
        "/web-view?titleName=%22Help%22&subtitleName=%22quolva%22&url=%22https%3A%2F%2Fexample.test%22");
    const auto upper = nav->resolve(location, QVariantMap{{"requiredClearCacheAndStorage", "TRUE"}});
    QVERIFY(upper.has_value());
    QCOMPARE(upper->page, QUrl(QStringLiteral("qrc:/Quolva/Ui/WebPageScreen.qml")));
    QCOMPARE(upper->properties.value("clearCacheAndStorage").toBool(), false);
    QCOMPARE(upper->properties.value("url").toString(), QStringLiteral("https://example.test"));
    QCOMPARE(nav->resolve(location, QVariantMap{{"requiredClearCacheAndStorage", "true"}})
                 ->properties.value("clearCacheAndStorage")
                 .toBool(),
             true);
    QCOMPARE(nav->resolve(location, QStringList{"true"})->properties.value("clearCacheAndStorage").toBool(),
             false);
    QVERIFY(!nav->resolve(QStringLiteral("/web-view?titleName=%22Help%22")).has_value());
    // Every route of the table is there.
    for (const char* path : {"/", "/dashboard", "/settings", "/about", "/login", "/web-view"})
        QVERIFY2(nav->hasRoute(QString::fromLatin1(path)), path);
}

namespace {
bool webEngineMapped() {
    return test::isMapped("libQt6WebEngine", true);
}
} // namespace

// The page's content runs in a program of its own: the app's process never maps
// the web engine, and a navigation that onExitedUrl calls an exit still closes
// the page after callbackExitUrl.
void TestAppFrame::webViewRouteOpensItsPageWithoutTheWebEngine() {
    QVERIFY(!webEngineMapped());
    start();
    settle();
    QTemporaryDir dir;
    const QString html = dir.filePath(QStringLiteral("page.html"));
    QFile file(html);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><body><p id='main-container'>page</p><script>"
               "setTimeout(function() { location.href = 'https://exit.test/done?code=7'; }, 100);"
               "</script></body></html>");
    file.close();
    QJSValue state = m_engine->evaluate(QStringLiteral(
        "(function() { var s = { asked: [], calls: 0 };"
        " s.onExitedUrl = function(url) { s.asked.push(url); return url.startsWith('https://exit.test/'); };"
        " s.callbackExitUrl = function() { s.calls++; }; return s; })()"));
    QJSValue arguments = m_engine->newObject();
    arguments.setProperty(QStringLiteral("onExitedUrl"), state.property(QStringLiteral("onExitedUrl")));
    arguments.setProperty(QStringLiteral("callbackExitUrl"),
                          state.property(QStringLiteral("callbackExitUrl")));
    const QString url = QUrl::fromLocalFile(html).toString();
    Navigator* nav = Navigator::instance();
    const int depth = nav->depth();
    nav->go(QStringLiteral("/web-view?titleName=%22Help%22&subtitleName=%22quolva%22&url=") +
                QString::fromUtf8(QUrl::toPercentEncoding(QStringLiteral("\"%1\"").arg(url))),
            false, false, arguments);
    QCOMPARE(nav->currentPath(), QStringLiteral("/web-view"));
    QQuickItem* page = topPage();
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("webview-screen"));
    QCOMPARE(findItem(page, QStringLiteral("webview-title"))->property("text").toString(),
             QStringLiteral("Help"));
    QObject* content = findItem(page, QStringLiteral("webview-content"));
    QVERIFY(content);
    QTRY_VERIFY(content->property("running").toBool());
    // The page loads, then leaves for the exit address: the page closes.
    QTRY_COMPARE_WITH_TIMEOUT(state.property(QStringLiteral("calls")).toInt(), 1, 30000);
    QTRY_COMPARE(nav->depth(), depth);
    const QStringList asked = state.property(QStringLiteral("asked")).toVariant().toStringList();
    QVERIFY2(asked.size() >= 2, qPrintable(asked.join(u' ')));
    QCOMPARE(asked.first(), url);
    QCOMPARE(asked.last(), QStringLiteral("https://exit.test/done?code=7"));
    QVERIFY(!webEngineMapped());
}

void TestAppFrame::webViewSaysSoWhenItsProgramFails_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("exits at once") << QByteArray("#!/bin/sh\nexit 0\n");
    QTest::newRow("crashes") << QByteArray("#!/bin/sh\nkill -SEGV $$\n");
    QTest::newRow("cannot start") << QByteArray();
}

// A page program that ends while its page stands leaves the page's area empty: the
// page says so instead, and its Close button closes it.
void TestAppFrame::webViewSaysSoWhenItsProgramFails() {
    QFETCH(QByteArray, script);
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("webpage"));
    if (!script.isEmpty()) {
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    qputenv("QUOLVA_WEBPAGE_PROGRAM", program.toLocal8Bit());
    const auto restore = qScopeGuard([] { qunsetenv("QUOLVA_WEBPAGE_PROGRAM"); });
    start();
    settle();
    Navigator* nav = Navigator::instance();
    const int depth = nav->depth();
    nav->go(QStringLiteral("/web-view?titleName=%22Help%22&subtitleName=%22quolva%22&url=%22https%3A%2F%2F"
                           "example.test%22"));
    settle();
    QQuickItem* page = topPage();
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("webview-screen"));
    QObject* content = findItem(page, QStringLiteral("webview-content"));
    QVERIFY(content);
    QTRY_VERIFY_WITH_TIMEOUT(content->property("failed").toBool(), 10000);
    QVERIFY(!content->property("running").toBool());
    QQuickItem* error = findItem(page, QStringLiteral("webview-error"));
    QVERIFY(isShown(error));
    QCOMPARE(error->property("text").toString(), AppStrings().errUnknown());
    QQuickItem* close = findItem(page, QStringLiteral("webview-close"));
    QVERIFY(isShown(close));
    QCOMPARE(close->property("text").toString(), AppStrings().close());
    click(close);
    QTRY_COMPARE(nav->depth(), depth);
}

QTEST_MAIN(TestAppFrame)
#include "tst_app_frame.moc"
