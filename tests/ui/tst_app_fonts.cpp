// The app's faces in two steps, as the start registers them: the start screen's
// texts find their own faces before any other file is read, and once the rest
// follow, every weight the views use finds its face, a text already shown too.

#include "Fonts.h"

#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

using namespace quolva;

namespace {

QString styleAt(int weight) {
    QFont font(QStringLiteral("BeVietnamPro"));
    font.setWeight(QFont::Weight(weight));
    font.setPixelSize(14);
    const QFontInfo info(font);
    return info.family() + u' ' + info.styleName();
}

} // namespace

class TestAppFonts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theStartFacesComeFirstAndTheRestAfter() {
        const int files = int(QDir(appFontsDirectory())
                                  .entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files)
                                  .size());
        QVERIFY(files > 2);

        // Registered on a worker thread, as the app's start does.
        const StartFontsLoading startFonts;
        QCOMPARE(loadStartFonts(), 2);
        QCOMPARE(styleAt(400), QStringLiteral("Be Vietnam Pro Regular"));
        QCOMPARE(styleAt(500), QStringLiteral("Be Vietnam Pro Medium"));
        QVERIFY(styleAt(800) != QStringLiteral("Be Vietnam Pro ExtraBold"));
        // A text on screen before the other faces are there.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nText { text: \"Tiếp tục\"; font.family: \"BeVietnamPro\";"
                          " font.weight: 800; font.pixelSize: 14 }",
                          QUrl());
        QQuickWindow window;
        std::unique_ptr<QQuickItem> text(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY(text);
        text->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto shownStyle = [&] {
            return text->property("fontInfo").toMap().value(QStringLiteral("styleName")).toString();
        };
        QVERIFY(shownStyle() != QStringLiteral("ExtraBold"));

        QCOMPARE(loadRemainingAppFonts(), files - 2);
        QCOMPARE(styleAt(800), QStringLiteral("Be Vietnam Pro ExtraBold"));
        QTRY_COMPARE(shownStyle(), QStringLiteral("ExtraBold"));
        QCOMPARE(styleAt(500), QStringLiteral("Be Vietnam Pro Medium"));
        // Each step registers its files once.
        QCOMPARE(loadStartFonts(), 0);
        QCOMPARE(loadRemainingAppFonts(), 0);
    }
};

QTEST_MAIN(TestAppFonts)
#include "tst_app_fonts.moc"
