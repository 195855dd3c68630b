// Every page of the route table loads in a real engine: a mistyped path or a
// page left out of its module fails here instead of showing an empty page.

#include "AppRoutes.h"
#include "Fonts.h"
#include "Navigator.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTest>

using namespace quolva;

class AppRoutesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        loadAppFonts();
    }

    void everyPageLoads_data() {
        QTest::addColumn<QUrl>("page");
        for (const AppRoute& route : appRoutes())
            QTest::newRow(qPrintable(route.path)) << route.page;
        QTest::newRow("placeholder") << placeholderPage();
        QTest::newRow("servers screen") << appPages().serverListScreen;
        QTest::newRow("plan purchase sheet") << appPages().planPurchaseSheet;
    }
    void everyPageLoads() {
        QFETCH(QUrl, page);
        QQmlEngine engine;
        prepareQmlEngine(engine);
        QQmlComponent component(&engine, page);
        QTRY_VERIFY(!component.isLoading());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    }

    // A screen not built yet opens the one placeholder page, which names it.
    void aScreenNotBuiltOpensThePlaceholder() {
        Navigator* nav = Navigator::instance();
        nav->resetForTesting();
        registerAppRoutes();
        QCOMPARE(nav->resolve(QStringLiteral("/settings"))->page,
                 QUrl(QStringLiteral("qrc:/Quolva/Account/AccountSettingsScreen.qml")));
        const AppRoute later = placeholderRoute("/later", "LaterScreen");
        nav->registerRoute(later.path, later.page, later.serve);
        const auto match = nav->resolve(QStringLiteral("/later"));
        QVERIFY(match);
        QCOMPARE(match->page, placeholderPage());
        QQmlEngine engine;
        prepareQmlEngine(engine);
        QQmlComponent component(&engine, match->page);
        std::unique_ptr<QObject> page(component.createWithInitialProperties(match->properties));
        QVERIFY2(page, qPrintable(component.errorString()));
        QCOMPARE(page->objectName(), QStringLiteral("missing-LaterScreen"));
        QCOMPARE(page->property("path").toString(), QStringLiteral("/later"));
    }
};

QTEST_MAIN(AppRoutesTest)
#include "tst_app_routes.moc"
