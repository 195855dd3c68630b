// Every page of the route table loads in a real engine: a mistyped path or a
// page left out of its module fails here instead of showing an empty page.

#include "AppRoutes.h"
#include "Fonts.h"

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
};

QTEST_MAIN(AppRoutesTest)
#include "tst_app_routes.moc"
