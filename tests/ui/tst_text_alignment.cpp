// Labels beside icons and inside buttons sit on the centre line in every language:
// Chinese glyphs come from a fallback font with a taller ascent, which used to push
// their lines 2-4 px down.

#include "InkBounds.h"
#include "QuickTestSupport.h"
#include "TextBaseline.h"
#include "TextsBridge.h"
#include "Theme.h"

#include <QFontMetricsF>
#include <QQuickStyle>

using namespace quolva;
using namespace quolva::testing;

namespace {

// The first text item inside a view (a button's label).
QQuickItem* textIn(QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
        if (child->inherits("QQuickText"))
            return child;
        if (QQuickItem* text = textIn(child))
            return text;
    }
    return nullptr;
}

} // namespace

class TestTextAlignment : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void fallbackDropOnlyForTallerFallbacks();
    void labelsCentredOnIconsAndButtons_data();
    void labelsCentredOnIconsAndButtons();
};

void TestTextAlignment::initTestCase() {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QVERIFY(loadAppFonts() > 0);
    Theme::instance()->setDark(false);
}

void TestTextAlignment::cleanupTestCase() {
    setAppTextsLanguage(QStringLiteral("vi"));
}

void TestTextAlignment::fallbackDropOnlyForTallerFallbacks() {
    QFont font(Theme::appFamily());
    font.setPixelSize(16);
    QCOMPARE(fallbackBaselineDrop(font, QStringLiteral("Settings")), 0.0);
    QCOMPARE(fallbackBaselineDrop(font, QStringLiteral("Cài đặt máy chủ")), 0.0);
    QCOMPARE(fallbackBaselineDrop(font, QString()), 0.0);
    // Noto Sans CJK's ascent is 1.16 em against BeVietnamPro's 1.0 em.
    const qreal chinese = fallbackBaselineDrop(font, QStringLiteral("设置"));
    QVERIFY2(chinese > 2 && chinese < 3.5, qPrintable(QString::number(chinese)));
    QCOMPARE(fallbackBaselineDrop(font, QStringLiteral("Quolva 设置")), chinese);
    font.setPixelSize(32);
    QVERIFY(qAbs(fallbackBaselineDrop(font, QStringLiteral("设置")) - 2 * chinese) < 0.5);
}

void TestTextAlignment::labelsCentredOnIconsAndButtons_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("size");
    for (const char* language : {"en", "vi", "zh"}) {
        for (int size : {13, 15, 18})
            QTest::addRow("%s %d", language, size) << QString::fromLatin1(language) << size;
    }
}

// A check icon beside a label as the welcome screen's points have it, a box beside
// a label like a check box, and the filled button's label: the label's line lies
// within 1 px of the centre of what it sits beside.
void TestTextAlignment::labelsCentredOnIconsAndButtons() {
    QFETCH(QString, language);
    QFETCH(int, size);
    setAppTextsLanguage(language);
    QuickView view(420, 300);
    QQuickItem* root = view.load(QStringLiteral(R"(
        import QtQuick
        import QtQuick.Layouts
        import Quolva.Ui
        Rectangle {
            color: "white"
            Column {
                x: 20; y: 20; width: 380; spacing: 20
                RowLayout {
                    width: parent.width
                    spacing: 12
                    Icon { objectName: "icon"; name: "checkCircle"; size: 22; color: "#12A15E" }
                    AppText { objectName: "iconLabel"; Layout.fillWidth: true; text: Texts.text("welcomeBullet1")
                              weight: 700; size: %1; color: "black" }
                }
                Row {
                    spacing: 10
                    Rectangle { objectName: "box"; width: 20; height: 20; radius: 5; border.width: 2
                                border.color: "black"; anchors.verticalCenter: parent.verticalCenter }
                    AppText { objectName: "boxLabel"; text: Texts.text("welcomeBullet3"); weight: 500; size: %1
                              color: "black"; anchors.verticalCenter: parent.verticalCenter }
                }
                BrandButton { objectName: "button"; width: parent.width; text: Texts.text("welcomeLogin") }
            }
        })")
                                     .arg(size)
                                     .toUtf8());
    QVERIFY(root);
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));
    const QImage grab = view.window.grabWindow();
    const qreal dpr = grab.devicePixelRatio();

    struct Pair {
        const char* beside;
        const char* label;
        QRgb ground;
    };
    for (const Pair& pair :
         {Pair{"icon", "iconLabel", qRgb(255, 255, 255)}, Pair{"box", "boxLabel", qRgb(255, 255, 255)},
          Pair{"button", nullptr, qRgb(0xD4, 0x18, 0x35)}}) {
        QQuickItem* beside = view.item(QString::fromLatin1(pair.beside));
        QQuickItem* label = pair.label ? view.item(QString::fromLatin1(pair.label)) : textIn(beside);
        QVERIFY(beside && label);
        const qreal besideCentre = beside->mapToScene(QPointF(0, beside->height() / 2)).y();
        const QString what = QStringLiteral("\"%1\" beside the %2")
                                 .arg(label->property("text").toString(), QString::fromLatin1(pair.beside));
        // The middle of the font's ascent and descent, measured from where the
        // first line's baseline is drawn.
        const QFontMetricsF metrics(label->property("font").value<QFont>());
        const qreal baseline = label->mapToScene(QPointF(0, label->baselineOffset())).y();
        const qreal metricsOffset = baseline - (metrics.ascent() - metrics.descent()) / 2 - besideCentre;
        QVERIFY2(qAbs(metricsOffset) <= 1.0,
                 qPrintable(QStringLiteral("%1: metrics centre %2 px off").arg(what).arg(metricsOffset)));
        // Chinese glyphs fill the em box evenly, so their ink shows the centre too.
        if (language == QLatin1String("zh")) {
            const QRect ink = inkBounds(grab, deviceRectOf(label, grab).adjusted(0, -8, 0, 8), pair.ground);
            QVERIFY2(!ink.isEmpty(), qPrintable(what));
            const qreal inkOffset = logicalCentreY(ink, dpr) - besideCentre;
            QVERIFY2(qAbs(inkOffset) <= 1.0,
                     qPrintable(QStringLiteral("%1: ink centre %2 px off").arg(what).arg(inkOffset)));
        }
    }
}

QTEST_MAIN(TestTextAlignment)
#include "tst_text_alignment.moc"
