// What a first start reads of the CJK faces. The language choice's "中文" comes from
// the small face the build copies out of the bold CJK face, so the full face stays
// closed until the app shows Chinese; every other Chinese text is drawn by the full
// face. A process of its own: a face once opened stays open for the whole run.

#include "../ui/QuickTestSupport.h"
#include "AppFrame.h"
#include "Fonts.h"
#include "Navigator.h"
#include "Theme.h"
#include "support/ProcessMaps.h"

#include <QCoroTask>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QRawFont>
#include <QStandardPaths>
#include <QTextLayout>

using namespace quolva;
using namespace quolva::testing;

namespace {

const QString kFullFamily = QStringLiteral("Noto Sans CJK SC");
const QString kStartFamily = QStringLiteral("Quolva Start CJK");

// The system's CJK faces are NotoSansCJK-Bold.ttc and NotoSansCJK-Regular.ttc.
bool mapped(const QByteArray& fileName) {
    return test::isMapped(fileName, false);
}

// The families of the faces that draw the text, sorted.
QStringList drawingFamilies(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns())
        families << run.rawFont().familyName();
    families.removeDuplicates();
    families.sort();
    return families;
}

QFont fontOf(const QString& family, int weight) {
    QFont font(family);
    font.setWeight(QFont::Weight(weight));
    font.setPixelSize(15);
    return font;
}

} // namespace

class TestFirstStartFaces : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (!QFontDatabase::families().contains(kFullFamily))
            QSKIP("no CJK face on this system: the build makes no small face either");
        QVERIFY(QFile::exists(appFontsDirectory() + QStringLiteral("/QuolvaStartCJK-Bold.otf")));
        QVERIFY(QFile::exists(appFontsDirectory() + QStringLiteral("/QuolvaStartCJK-Bold-OFL.txt")));
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/quolva/preferences.json"));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // As the program does: the other faces follow the first frame.
        loadStartFonts();
    }

    void fullFaceStaysClosedUntilChineseIsChosen() {
        QQmlApplicationEngine engine;
        const bool started = QCoro::waitFor(startApp(engine));
        QVERIFY(started);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const auto topPage = [] { return qobject_cast<QQuickItem*>(Navigator::instance()->topPage()); };
        const auto settledOn = [&](const char* screen) {
            QTRY_COMPARE_WITH_TIMEOUT(topPage()->objectName(), QString::fromLatin1(screen), 3000);
            QTRY_VERIFY(!Navigator::instance()->isTransitioning());
            QVERIFY(!window->grabWindow().isNull()); // drawn
        };

        settledOn("language-screen");
        QQuickItem* name = findItem(topPage(), QStringLiteral("language-name-zh"));
        QVERIFY(name);
        QCOMPARE(name->property("text").toString(), QStringLiteral("中文"));
        // What the screen itself opened, before this test lays out any text.
        QVERIFY(!mapped("NotoSansCJK"));
        QVERIFY(mapped("QuolvaStartCJK-Bold.otf"));
        QCOMPARE(drawingFamilies(name->property("font").value<QFont>(), QStringLiteral("中文")),
                 QStringList{kStartFamily});

        click(findItem(topPage(), QStringLiteral("language-tile-zh")));
        click(findItem(topPage(), QStringLiteral("language-continue")));
        settledOn("welcome-screen");
        QQuickItem* slogan = findItem(topPage(), QStringLiteral("welcome-slogan"));
        QVERIFY(slogan);
        QVERIFY(drawingFamilies(slogan->property("font").value<QFont>(), slogan->property("text").toString())
                    .contains(kFullFamily));
        QVERIFY(mapped("NotoSansCJK-"));
    }

    // The small face is the language names' alone, and only for the glyphs it holds.
    void otherTextsTakeTheFullFace_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("drawnBy");
        const QString app = Theme::appFamily();
        QTest::newRow("app family, bold, the same glyphs")
            << app << 700 << "中文" << QStringList{kFullFamily};
        QTest::newRow("app family, extra bold") << app << 800 << "中文" << QStringList{kFullFamily};
        QTest::newRow("app family, regular") << app << 400 << "中文设置" << QStringList{kFullFamily};
        QTest::newRow("mono family") << Theme::monoFamily() << 700 << "中文"
                                     << QStringList{QStringLiteral("Noto Sans Mono CJK SC")};
        QTest::newRow("language names, a glyph the small face lacks")
            << Theme::languageNamesFamily() << 700 << "中文版" << QStringList{kFullFamily, kStartFamily};
    }
    void otherTextsTakeTheFullFace() {
        QFETCH(QString, family);
        QFETCH(int, weight);
        QFETCH(QString, text);
        QFETCH(QStringList, drawnBy);
        QCOMPARE(drawingFamilies(fontOf(family, weight), text), drawnBy);
    }
};

QTEST_MAIN(TestFirstStartFaces)
#include "tst_first_start_faces.moc"
