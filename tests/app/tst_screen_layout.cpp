// Every screen of the app as it starts for real, in a small and a wide window:
// each screen kind is a centred column of its maximum width, each screen and
// modal page opens with the keyboard focus on its first field or main action,
// Escape closes each modal page and sheet, and a sheet in a wide window is a
// centred column too. In a tall window a short form moves to the middle, while
// the first-run buttons, the app information's fine print and the update panel
// keep their margins from the window's edges. Every screen and modal page opened
// while the window runs, narrow or wide and in each language, has its wrapping
// texts exactly as high as their lines.

#include "../ui/QuickTestSupport.h"
#include "../ui/TextFit.h"
#include "AppFrame.h"
#include "AppRoutes.h"
#include "AppSettingsModel.h"
#include "DashboardServices.h"
#include "Fonts.h"
#include "Navigator.h"
#include "PreferenceKeys.h"
#include "PreferenceStore.h"
#include "SettingsProvider.h"

#include <QCoroTask>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QStandardPaths>

using namespace quolva;
using namespace quolva::testing;

namespace {

const QString kDevicesScreen = QStringLiteral("qrc:/Quolva/Account/DevicesScreen.qml");
const QString kRoutingScreen = QStringLiteral("qrc:/Quolva/Routing/RoutingRulesScreen.qml");

// Opens one screen by the name the tables use; false for a name it does not know.
bool openScreen(const QString& screen) {
    Navigator* nav = Navigator::instance();
    if (screen == QLatin1String("dashboard"))
        return true; // the start page of a signed-in run
    if (screen == QLatin1String("settings"))
        nav->openSettings();
    else if (screen == QLatin1String("about"))
        nav->openAbout();
    else if (screen == QLatin1String("servers"))
        nav->pushPage(appPages().serverListScreen);
    else if (screen == QLatin1String("devices"))
        nav->pushPage(QUrl(kDevicesScreen));
    else if (screen == QLatin1String("routing"))
        nav->pushPage(QUrl(kRoutingScreen));
    else if (screen == QLatin1String("login"))
        nav->go(QStringLiteral("/login"));
    else
        return false;
    return true;
}

// Opens one modal page or sheet by the name the tables use.
bool openModal(const QString& modal) {
    Navigator* nav = Navigator::instance();
    const auto url = [](const char* path) {
        return QUrl(QStringLiteral("qrc:/Quolva/") + QLatin1String(path));
    };
    if (modal == QLatin1String("message"))
        nav->openMessagePage(QStringLiteral("Login Failed"), QStringLiteral("Wrong password"));
    else if (modal == QLatin1String("logout"))
        nav->openModal(url("Account/LogoutDialog.qml"));
    else if (modal == QLatin1String("plans"))
        nav->openModal(appPages().planPurchaseSheet);
    else if (modal == QLatin1String("contact"))
        nav->openSheet(url("Account/ContactSheet.qml"));
    else if (modal == QLatin1String("hotlines"))
        nav->openSheet(url("Account/HotlinePicker.qml"));
    else if (modal == QLatin1String("switchPlan"))
        nav->openSheet(url("Account/SwitchPlanSheet.qml"));
    else if (modal == QLatin1String("register"))
        nav->openModal(url("Account/RegisterScreen.qml"));
    else
        return false;
    return true;
}

} // namespace

class TestScreenLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void eachScreenIsACentredColumn_data();
    void eachScreenIsACentredColumn();
    void eachScreenOpensWithItsFirstFocus_data();
    void eachScreenOpensWithItsFirstFocus();
    void eachModalOpensWithItsFirstFocusAndClosesOnEscape_data();
    void eachModalOpensWithItsFirstFocusAndClosesOnEscape();
    void aSheetIsACentredColumnInAWideWindow();
    void aShortFormIsCentredInATallWindow_data();
    void aShortFormIsCentredInATallWindow();
    void edgesKeepTheirMarginsInATallWindow_data();
    void edgesKeepTheirMarginsInATallWindow();
    void eachPageMadeLateFitsItsTexts_data();
    void eachPageMadeLateFitsItsTexts();

private:
    static void settle() { QTRY_VERIFY(!Navigator::instance()->isTransitioning()); }
    static QQuickItem* topPage() { return qobject_cast<QQuickItem*>(Navigator::instance()->topPage()); }
    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(m_engine->rootObjects().first()); }
    void resize(int width, int height);
    // The modal frame's holder of the top modal page, found from the page by name.
    QQuickItem* modalPage(const QString& name) const { return findItem(window()->contentItem(), name); }

    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

void TestScreenLayout::initTestCase() {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    loadAppFonts();
    resetPreferenceStoreForTesting();
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  QStringLiteral("/quolva/preferences.json"));
    QVERIFY(QCoro::waitFor(openPreferenceStore()));
    QVERIFY(QCoro::waitFor(setBoolPref(prefs::kIsLoginWeb, true)));
    QVERIFY(QCoro::waitFor(setBoolPref(prefs::kOnboarded, true)));
    // With a plan: without one the dashboard opens the plan sheet over the stack.
    QVERIFY(
        QCoro::waitFor(setEncryptedString(prefs::kSubscribeInfo, QStringLiteral(R"({"plan":{"id":1}})"))));
    Navigator::instance()->resetForTesting();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    QVERIFY(QCoro::waitFor(startApp(*m_engine)));
    // The update check would open a page of its own over the stack.
    dashboardServices().checkAppUpdate = [](DashboardServices::BeforeInstall) {};
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentPath(), QStringLiteral("/dashboard"), 5000);
    settle();
}

void TestScreenLayout::cleanupTestCase() {
    m_engine.reset();
}

// Back to the dashboard alone, with no modal page.
void TestScreenLayout::init() {
    Navigator* nav = Navigator::instance();
    while (nav->modalCount() > 0 || nav->depth() > 1)
        QVERIFY(nav->pop());
    QTRY_COMPARE(nav->depth(), 1);
    settle();
}

void TestScreenLayout::resize(int width, int height) {
    window()->resize(width, height);
    QTRY_COMPARE(window()->contentItem()->width(), qreal(width));
    QTRY_COMPARE(topPage()->width(), qreal(width));
}

void TestScreenLayout::eachScreenIsACentredColumn_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<qreal>("maximum");
    QTest::addColumn<qreal>("side"); // the margin at each side of a narrow window
    QTest::newRow("dashboard") << QStringLiteral("dashboard") << qreal(640) << qreal(24);
    QTest::newRow("servers") << QStringLiteral("servers") << qreal(640) << qreal(16);
    QTest::newRow("about") << QStringLiteral("about") << qreal(640) << qreal(24);
    QTest::newRow("settings") << QStringLiteral("settings") << qreal(1120) << qreal(24);
    QTest::newRow("devices") << QStringLiteral("devices") << qreal(1120) << qreal(24);
    QTest::newRow("routing") << QStringLiteral("routing") << qreal(1120) << qreal(24);
    QTest::newRow("sign-in form") << QStringLiteral("login") << qreal(480) << qreal(24);
}

void TestScreenLayout::eachScreenIsACentredColumn() {
    QFETCH(QString, screen);
    QFETCH(qreal, maximum);
    QFETCH(qreal, side);
    QVERIFY(openScreen(screen));
    settle();
    for (const QSize size : {QSize(1920, 1080), QSize(800, 600), QSize(360, 560)}) {
        resize(size.width(), size.height());
        QQuickItem* column = findItem(topPage(), QStringLiteral("page-column"));
        QVERIFY2(column, qPrintable(topPage()->objectName()));
        const qreal expected = std::min(maximum, size.width() - 2 * side);
        QTRY_COMPARE(column->width(), expected);
        QCOMPARE(column->mapToScene(QPointF(0, 0)).x(), (size.width() - expected) / 2);
    }
    resize(420, 760);
}

void TestScreenLayout::eachScreenOpensWithItsFirstFocus_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("focused");
    QTest::newRow("dashboard: the connect switch")
        << QStringLiteral("dashboard") << QStringLiteral("dashboard-switch");
    QTest::newRow("servers: the search field")
        << QStringLiteral("servers") << QStringLiteral("servers-search");
    QTest::newRow("sign-in: the e-mail field")
        << QStringLiteral("login") << QStringLiteral("login-email-input");
    // Screens with neither a field nor a main action: the page, so Escape works and Tab starts at the top.
    QTest::newRow("settings: the page") << QStringLiteral("settings") << QStringLiteral("settings-screen");
    QTest::newRow("about: the page") << QStringLiteral("about") << QStringLiteral("about-screen");
    QTest::newRow("devices: the page") << QStringLiteral("devices") << QStringLiteral("devices-screen");
    QTest::newRow("routing: the page") << QStringLiteral("routing") << QStringLiteral("routing-screen");
}

void TestScreenLayout::eachScreenOpensWithItsFirstFocus() {
    QFETCH(QString, screen);
    QFETCH(QString, focused);
    if (screen == QLatin1String("dashboard")) {
        // Back on the dashboard from another page: the switch has the focus again.
        Navigator::instance()->openAbout();
        settle();
        QVERIFY(Navigator::instance()->pop());
    } else {
        QVERIFY(openScreen(screen));
    }
    settle();
    QTRY_VERIFY(window()->activeFocusItem());
    QTRY_COMPARE(window()->activeFocusItem()->objectName(), focused);
    // Screens that are pages of their own go back on Escape.
    if (screen != QLatin1String("dashboard") && screen != QLatin1String("login")) {
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_COMPARE(Navigator::instance()->depth(), 1);
    }
}

void TestScreenLayout::eachModalOpensWithItsFirstFocusAndClosesOnEscape_data() {
    QTest::addColumn<QString>("modal");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("focused"); // a prefix of the focused item's name
    QTest::newRow("message page: Close")
        << QStringLiteral("message") << QStringLiteral("message-page") << QStringLiteral("message-close");
    QTest::newRow("logout: Cancel") << QStringLiteral("logout") << QStringLiteral("settings-logout-dialog")
                                    << QStringLiteral("settings-logout-cancel");
    QTest::newRow("registration: the e-mail field")
        << QStringLiteral("register") << QStringLiteral("register-screen")
        << QStringLiteral("register-email-input");
    // No plan is selected before the list arrives: the close icon, the one action that works.
    QTest::newRow("plans: close") << QStringLiteral("plans") << QStringLiteral("plans-sheet")
                                  << QStringLiteral("plans-close-icon");
    QTest::newRow("contact: the first channel")
        << QStringLiteral("contact") << QStringLiteral("contact-sheet") << QStringLiteral("contact-");
    QTest::newRow("hotlines: the first number")
        << QStringLiteral("hotlines") << QStringLiteral("hotline-sheet")
        << QStringLiteral("hotline-number-0");
    // Its rows load later: the sheet's Close.
    QTest::newRow("switch plan: Close") << QStringLiteral("switchPlan") << QStringLiteral("switchPlan-sheet")
                                        << QStringLiteral("sheet-close");
}

void TestScreenLayout::eachModalOpensWithItsFirstFocusAndClosesOnEscape() {
    QFETCH(QString, modal);
    QFETCH(QString, page);
    QFETCH(QString, focused);
    Navigator* nav = Navigator::instance();
    QQuickItem* switchControl = findItem(topPage(), QStringLiteral("dashboard-switch"));
    QTRY_VERIFY(switchControl->hasActiveFocus());
    QVERIFY(openModal(modal));
    QCOMPARE(nav->modalCount(), 1);
    QQuickItem* shown = modalPage(page);
    QVERIFY(shown);
    QQuickItem* focus = window()->activeFocusItem();
    QVERIFY(focus);
    // The focus is inside the modal page, on (or inside) the expected control.
    bool inside = false;
    bool onControl = false;
    for (QQuickItem* item = focus; item && !inside; item = item->parentItem()) {
        onControl = onControl || item->objectName().startsWith(focused);
        inside = item == shown;
    }
    QVERIFY2(inside && onControl, qPrintable(focus->objectName()));

    QTest::keyClick(window(), Qt::Key_Escape);
    QCOMPARE(nav->modalCount(), 0);
    QTRY_VERIFY(!modalPage(page));
    // The page below has its focus back.
    QTRY_VERIFY(switchControl->hasActiveFocus());
}

void TestScreenLayout::aSheetIsACentredColumnInAWideWindow() {
    for (const int width : {1920, 420}) {
        resize(width, 900);
        Navigator::instance()->openSheet(QUrl(QStringLiteral("qrc:/Quolva/Account/ContactSheet.qml")));
        QQuickItem* sheet = modalPage(QStringLiteral("contact-sheet"));
        QVERIFY(sheet);
        const qreal expected = std::min<qreal>(640, width);
        QTRY_COMPARE(sheet->width(), expected);
        QCOMPARE(sheet->mapToScene(QPointF(0, 0)).x(), (width - expected) / 2);
        // It still stands on the window's bottom edge once it has risen.
        QTRY_COMPARE(sheet->mapToScene(QPointF(0, sheet->height())).y(), 900.0);
        QVERIFY(Navigator::instance()->pop());
        QTRY_VERIFY(!modalPage(QStringLiteral("contact-sheet")));
    }
    resize(420, 760);
}

// The sign-in form and the registration and reset pages: at the top in a window of the
// design height or less, in the middle of the scrolling area in a tall one.
void TestScreenLayout::aShortFormIsCentredInATallWindow_data() {
    QTest::addColumn<QString>("form");
    QTest::newRow("sign-in") << QStringLiteral("login");
    QTest::newRow("registration") << QStringLiteral("register");
    QTest::newRow("password reset") << QStringLiteral("forgot");
}

void TestScreenLayout::aShortFormIsCentredInATallWindow() {
    QFETCH(QString, form);
    Navigator* nav = Navigator::instance();
    if (form == QLatin1String("forgot"))
        nav->openModal(QUrl(QStringLiteral("qrc:/Quolva/Account/ForgotPasswordScreen.qml")));
    else
        QVERIFY(form == QLatin1String("login") ? openScreen(form) : openModal(form));
    settle();
    QQuickItem* page = form == QLatin1String("login")
                           ? topPage()
                           : modalPage(form == QLatin1String("register") ? QStringLiteral("register-screen")
                                                                         : QStringLiteral("forgot-screen"));
    QVERIFY(page);
    for (const QSize size : {QSize(800, 600), QSize(420, 760), QSize(800, 1280), QSize(1080, 1920)}) {
        window()->resize(size);
        QTRY_COMPARE(page->height(), qreal(size.height()));
        QQuickItem* column = findItem(page, QStringLiteral("page-column"));
        QVERIFY(column);
        const qreal formHeight = column->implicitHeight();
        QVERIFY2(formHeight > 200 && formHeight < 760, qPrintable(QString::number(formHeight)));
        const auto top = [column] { return column->mapToScene(QPointF(0, 0)).y(); };
        // The scrolling area starts 18 below the window's top; the form is padded by 24.
        if (size.height() <= 760)
            QTRY_COMPARE(top(), 18.0 + 24);
        else
            QTRY_VERIFY2(qAbs(top() + formHeight / 2 - (18 + (size.height() - 18) / 2.0)) < 1,
                         qPrintable(QString::number(top())));
    }
    resize(420, 760);
}

// Places that a layout puts at a window's edge keep their margin there in a tall window.
void TestScreenLayout::edgesKeepTheirMarginsInATallWindow_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("fromTop"); // the margin is to the top edge, else to the bottom one
    QTest::addColumn<qreal>("margin");
    QTest::newRow("first-run buttons and terms")
        << QStringLiteral("welcome") << QStringLiteral("welcome-terms") << false << qreal(20);
    QTest::newRow("app information's fine print")
        << QStringLiteral("about") << QStringLiteral("about-copyright") << false << qreal(24);
    QTest::newRow("update panel") << QStringLiteral("update") << QStringLiteral("update-panel") << true
                                  << qreal(18);
}

void TestScreenLayout::edgesKeepTheirMarginsInATallWindow() {
    QFETCH(QString, screen);
    QFETCH(QString, item);
    QFETCH(bool, fromTop);
    QFETCH(qreal, margin);
    Navigator* nav = Navigator::instance();
    if (screen == QLatin1String("welcome")) {
        nav->pushPage(QUrl(QStringLiteral("qrc:/Quolva/Ui/WelcomeScreen.qml")));
    } else if (screen == QLatin1String("update")) {
        const QVariantMap info{{QStringLiteral("versionName"), QStringLiteral("1.0.1")},
                               {QStringLiteral("versionCode"), 2},
                               {QStringLiteral("link"), QStringLiteral("https://127.0.0.1/q.deb")},
                               {QStringLiteral("sha256"), QStringLiteral("ab")}};
        nav->openModal(QUrl(QStringLiteral("qrc:/Quolva/Update/AppUpdateScreen.qml")),
                       {{QStringLiteral("info"), info}});
    } else {
        QVERIFY(openScreen(screen));
    }
    settle();
    for (const QSize size : {QSize(800, 600), QSize(800, 1280), QSize(1080, 1920)}) {
        window()->resize(size);
        QTRY_COMPARE(window()->contentItem()->height(), qreal(size.height()));
        QQuickItem* placed = findItem(window()->contentItem(), item);
        QVERIFY(placed);
        const auto measured = [&] {
            return fromTop ? placed->mapToScene(QPointF(0, 0)).y()
                           : size.height() - placed->mapToScene(QPointF(0, placed->height())).y();
        };
        QTRY_COMPARE(measured(), margin);
    }
    resize(420, 760);
}

void TestScreenLayout::eachPageMadeLateFitsItsTexts_data() {
    QTest::addColumn<QString>("screen"); // a screen's or a modal page's name in the tables above
    for (const char* screen : {"dashboard", "servers", "about", "settings", "devices", "routing", "login",
                               "message", "logout", "register", "plans", "contact", "hotlines", "switchPlan"})
        QTest::newRow(screen) << QString::fromLatin1(screen);
}

void TestScreenLayout::eachPageMadeLateFitsItsTexts() {
    QFETCH(QString, screen);
    QStringList misfits;
    for (const char* language : {"en", "vi", "zh"}) {
        readSettingsModel()->setAppLocale(QString::fromLatin1(language));
        for (const QSize size : {QSize(360, 640), QSize(800, 600), QSize(1920, 1080)}) {
            resize(size.width(), size.height());
            // The page is made now, at the window's width (the dashboard, made at the start,
            // is only laid out again at it).
            QVERIFY(openScreen(screen) || openModal(screen));
            settle();
            Navigator* nav = Navigator::instance();
            const QPointer<QQuickItem> page =
                qobject_cast<QQuickItem*>(nav->topModal() ? nav->topModal() : nav->topPage());
            QVERIFY(page);
            const QString at = QStringLiteral("%1 %2x%3: ")
                                   .arg(QLatin1String(language))
                                   .arg(size.width())
                                   .arg(size.height());
            // Items just made are laid out at the next frame: what still does not fit
            // after a second is listed.
            (void)QTest::qWaitFor([&] { return textsNotAsHighAsTheirLines(page).isEmpty(); }, 1000);
            for (const QString& misfit : textsNotAsHighAsTheirLines(page))
                misfits.append(at + misfit);
            init();
            if (screen != QLatin1String("dashboard"))
                QTRY_VERIFY(!page); // gone before the next one is made
        }
    }
    readSettingsModel()->setAppLocale(QStringLiteral("en"));
    resize(420, 760);
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestScreenLayout)
#include "tst_screen_layout.moc"
