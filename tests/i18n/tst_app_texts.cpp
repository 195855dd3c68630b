/*
 * Drives the object that hands the app's texts to QML, without a window. The tests load a locale
 * into the shared AppTexts, then read texts by key, from the map of plain strings or through live
 * QML expressions. The message catalog is reset before each test, so each one loads its own locale
 * first. A switch has to reach both the C++ signal and the QML bindings.
 */
#include "AppStringsDelegate.h"
#include "AppTexts.h"
#include "MessageCatalog.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QTest>

using namespace quolva;

class AppTextsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { resetMessageCatalogForTesting(); }

    // The spy counts on through the whole test: 1 after vi_VN, still 1 after the repeat, 2 after
    // zh-cn, 3 after zh_TW.
    void switchingLocaleMovesNameAndTexts() {
        AppTexts* texts = AppTexts::instance();
        QSignalSpy changed(texts, &AppTexts::changed);
        texts->loadLocale(QStringLiteral("vi_VN"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(texts->localeName(), QStringLiteral("vi_VN"));
        QCOMPARE(texts->text(QStringLiteral("close")), QStringLiteral("Đóng"));
        QCOMPARE(texts->text(QStringLiteral("deviceCountLabel"), {3}), QStringLiteral("3 thiết bị"));
        QCOMPARE(texts->strings().value(QStringLiteral("close")).toString(), QStringLiteral("Đóng"));

        // The same locale again moves nothing.
        texts->loadLocale(QStringLiteral("vi_VN"));
        QCOMPARE(changed.size(), 1);

        texts->loadLocale(QStringLiteral("zh-cn"));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(texts->localeName(), QStringLiteral("zh_CN"));
        QCOMPARE(texts->text(QStringLiteral("errWithDetail"), {QStringLiteral("a"), QStringLiteral("b")}),
                 QStringLiteral("a — b"));
        QCOMPARE(texts->strings().value(QStringLiteral("close")).toString(), QStringLiteral("关闭"));

        // A load through the delegate itself is seen too.
        AppStringsDelegate().loadAppStrings(AppLocale::fromName(QStringLiteral("zh_TW")));
        // zh_TW has no table, so the text goes back to English instead of staying Chinese, and the
        // switch is still signalled.
        QCOMPARE(changed.size(), 3);
        QCOMPARE(texts->text(QStringLiteral("close")), QStringLiteral("Close"));
    }

    void textsForKeysAndArguments() {
        AppTexts* texts = AppTexts::instance();
        texts->loadLocale(QStringLiteral("vi_VN"));
        QCOMPARE(texts->englishText(QStringLiteral("deviceCountLabel"), {3}), QStringLiteral("3 devices"));
        QCOMPARE(texts->englishText(QStringLiteral("close")), QStringLiteral("Close"));
        // An unknown key gives an empty string from englishText but the key itself from text.
        QVERIFY(texts->englishText(QStringLiteral("noSuchKey")).isEmpty());
        QCOMPARE(texts->text(QStringLiteral("noSuchKey")), QStringLiteral("noSuchKey"));
        // Missing arguments: the English text with what was given, never a half-made translation.
        QCOMPARE(texts->text(QStringLiteral("deviceCountLabel")), QStringLiteral(" devices"));
        QCOMPARE(englishText(QStringLiteral("homeSkippedServers"), {2}),
                 QStringLiteral(" Skipped 2 error server(s). "));
        QVERIFY(texts->isSupportedLocale(QStringLiteral("zh_TW")));
        QVERIFY(!texts->isSupportedLocale(QStringLiteral("fr")));

        const QVariantMap strings = texts->strings();
        // The count has to be updated when a plain text is added or removed. deviceCountLabel
        // takes an argument and is not in the map, so QML reads it through text().
        QCOMPARE(strings.size(), 372);
        QVERIFY(!strings.contains(QStringLiteral("deviceCountLabel")));
    }

    // QML bindings re-evaluate when a property they read notifies; text() alone would not.
    void qmlBindingsFollowTheLocale() {
        AppTexts* texts = AppTexts::instance();
        texts->loadLocale(QStringLiteral("en_US"));
        QQmlEngine engine;
        // The engine is local to this test; with C++ ownership it never deletes the shared object.
        QJSEngine::setObjectOwnership(texts, QJSEngine::CppOwnership);
        engine.rootContext()->setContextProperty(QStringLiteral("appTexts"), texts);
        QQmlExpression plain(engine.rootContext(), nullptr, QStringLiteral("appTexts.strings.close"));
        // The comma operator reads localeName only to make it a dependency, then yields the result
        // of text().
        QQmlExpression counted(engine.rootContext(), nullptr,
                               QStringLiteral("appTexts.localeName, appTexts.text('routingRuleCount', [4])"));
        plain.setNotifyOnValueChanged(true);
        counted.setNotifyOnValueChanged(true);
        // Evaluation records the properties an expression reads, and only with notification on, so
        // both steps come before the switch.
        QCOMPARE(plain.evaluate().toString(), QStringLiteral("Close"));
        QCOMPARE(counted.evaluate().toString(), QStringLiteral("4 rules"));
        QSignalSpy plainChanged(&plain, &QQmlExpression::valueChanged);
        QSignalSpy countedChanged(&counted, &QQmlExpression::valueChanged);

        texts->loadLocale(QStringLiteral("zh_CN"));
        QCOMPARE(plainChanged.size(), 1);
        QCOMPARE(countedChanged.size(), 1);
        QCOMPARE(plain.evaluate().toString(), QStringLiteral("关闭"));
        QCOMPARE(counted.evaluate().toString(), QStringLiteral("4 条规则"));
    }
};

QTEST_GUILESS_MAIN(AppTextsTest)
#include "tst_app_texts.moc"
