// Icons as a desktop user sees them: drawn by the OpenGL renderer (Mesa in a real X
// window, as on a machine without a GPU driver of its own) at the scale factors of
// desktop displays. Each kind of icon is antialiased, has its logical size times
// the device pixel ratio, and is rasterised at that device size, not stretched from
// a smaller picture. The test starts its own X server and runs its cases once per
// scale factor, each in a child process (the scale factor is fixed at start-up).

#include "InkBounds.h"
#include "QuickTestSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickStyle>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QSGTextureProvider>

#include <cstdio>

using namespace quolva;
using namespace quolva::testing;

namespace {

const char* const kScaleVariable = "QUOLVA_TEST_SCALE_FACTOR";

// The first shown item of the tree that draws a picture of its own: a vector icon
// (its rasterSize) or an item that hands the renderer a texture.
QQuickItem* pictureItemIn(QQuickItem* item) {
    if (!item->isVisible())
        return nullptr;
    if (item->property("rasterSize").isValid() || item->isTextureProvider())
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = pictureItemIn(child))
            return found;
    }
    return nullptr;
}

// The device pixels of the picture that an item draws.
QSize picturePixels(QQuickItem* item) {
    const QVariant raster = item->property("rasterSize");
    if (raster.isValid())
        return raster.toSize();
    QSGTextureProvider* provider = item->textureProvider();
    return provider && provider->texture() ? provider->texture()->textureSize() : QSize();
}

struct Smoothness {
    int partialPixels = 0; // neither ground nor ink: an antialiased edge
    int hardEdges = 0;     // neighbours of which one is ground and the other ink
    int steepestStep = 0;  // the largest change between neighbouring pixels
};

Smoothness smoothnessOf(const QImage& grab, const QRect& area, QRgb ground, QRgb ink) {
    const int contrast = colourDistance(ground, ink);
    const auto isGround = [&](QRgb pixel) { return colourDistance(pixel, ground) <= contrast / 20; };
    const auto isInk = [&](QRgb pixel) { return colourDistance(pixel, ink) <= contrast / 20; };
    Smoothness s;
    const auto compare = [&](QRgb a, QRgb b) {
        s.steepestStep = qMax(s.steepestStep, colourDistance(a, b));
        if ((isGround(a) && isInk(b)) || (isInk(a) && isGround(b)))
            ++s.hardEdges;
    };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = grab.pixel(x, y);
            if (!isGround(pixel) && !isInk(pixel))
                ++s.partialPixels;
            if (x > area.left())
                compare(pixel, grab.pixel(x - 1, y));
            if (y > area.top())
                compare(pixel, grab.pixel(x, y - 1));
        }
    }
    return s;
}

} // namespace

class TestIconRendering : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void iconsSmoothAtTheDeviceSize_data();
    void iconsSmoothAtTheDeviceSize();
    void vectorIconRedrawnWhenAnAncestorScales();
    void busyArcTurnsClockwise();
    void hugePictureDrawnAtABoundedSize();

private:
    qreal m_scale = 1;
};

void TestIconRendering::initTestCase() {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    loadAppFonts();
    m_scale = qEnvironmentVariable(kScaleVariable).toDouble();
    QVERIFY(m_scale >= 1);
}

void TestIconRendering::iconsSmoothAtTheDeviceSize_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QSizeF>("logicalInk"); // the ink's size at scale factor 1
    QTest::addColumn<QRgb>("ink");
    // A stroke of 2.2 on the 24 grid with round caps, from 6.5 to 17.5.
    QTest::newRow("line icon") << QStringLiteral("Icon { name: \"close\"; size: 24; color: \"black\" }")
                               << QSizeF(13.2, 13.2) << qRgb(0, 0, 0);
    QTest::newRow("filled icon") << QStringLiteral(
                                        "Icon { name: \"checkCircle\"; size: 40; color: \"black\" }")
                                 << QSizeF(40 * 20 / 24.0, 40 * 20 / 24.0) << qRgb(0, 0, 0);
    // At rest an arc of 101 degrees from the top, radius 16, stroke 4 with round ends.
    QTest::newRow("busy arc") << QStringLiteral(
                                     "Spinner { width: 36; height: 36; color: \"black\"; running: false }")
                              << QSizeF(20, 18 + 16 * std::sin(11 * M_PI / 180) + 2) << qRgb(0, 0, 0);
    QTest::newRow("flag") << QStringLiteral("RoundFlagImage { code: \"vn\"; width: 30; height: 30 }")
                          << QSizeF(30, 30) << qRgb(0xDA, 0x25, 0x1D);
    // The mark's drawing spans 49 of its 60 units.
    QTest::newRow("brand mark") << QStringLiteral("BrandLogo { kind: \"bare\"; size: 48 }")
                                << QSizeF(48 * 49 / 60.0, 48 * 49 / 60.0) << qRgb(0xD4, 0x18, 0x35);
}

void TestIconRendering::iconsSmoothAtTheDeviceSize() {
    QFETCH(QString, view);
    QFETCH(QSizeF, logicalInk);
    QFETCH(QRgb, ink);
    QuickView quick(200, 160);
    QQuickItem* root = quick.load(
        QStringLiteral(R"(
        import QtQuick
        import Quolva.Ui
        Rectangle {
            color: "white"
            // 21 lies between device pixels at 1.25 and 1.5.
            Item { objectName: "holder"; x: 21; y: 21; %1 }
        })")
            .arg(QString(view).replace(QLatin1Char('{'), QStringLiteral("{ objectName: \"icon\";")))
            .toUtf8());
    QVERIFY(root);
    QVERIFY(QTest::qWaitForWindowExposed(&quick.window));
    QCOMPARE(quick.window.rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
    QCOMPARE(quick.window.effectiveDevicePixelRatio(), m_scale);
    QQuickItem* icon = quick.item(QStringLiteral("icon"));
    QVERIFY(icon);
    // Where it was laid out, then after its holder moved by a logical pixel.
    for (int move = 0; move < 2; ++move) {
        quick.item(QStringLiteral("holder"))->setX(21 + move);
        QTest::qWait(200);
        const QImage grab = quick.window.grabWindow();
        QCOMPARE(grab.devicePixelRatio(), m_scale);

        const QRect area = deviceRectOf(icon, grab);
        const QRgb ground = qRgb(255, 255, 255);
        const QRect inkRect = inkBounds(grab, area, ground);
        QVERIFY(!inkRect.isEmpty());
        const QSizeF deviceInk = logicalInk * m_scale;
        QVERIFY2(qAbs(inkRect.width() - deviceInk.width()) <= 2.5 &&
                     qAbs(inkRect.height() - deviceInk.height()) <= 2.5,
                 qPrintable(QStringLiteral("ink %1 x %2 device pixels, expected about %3 x %4")
                                .arg(inkRect.width())
                                .arg(inkRect.height())
                                .arg(deviceInk.width())
                                .arg(deviceInk.height())));

        const Smoothness s = smoothnessOf(grab, area, ground, ink);
        const int contrast = colourDistance(ground, ink);
        const QString figures =
            QStringLiteral("at x %1: %2 hard edges, %3 pixels partly covered, steepest step %4 of %5")
                .arg(21 + move)
                .arg(s.hardEdges)
                .arg(s.partialPixels)
                .arg(s.steepestStep)
                .arg(contrast);
        // Antialiased: the edges blend into the ground.
        QVERIFY2(s.partialPixels > 2 * s.hardEdges, qPrintable(figures));
        // Drawn at the device size: a picture stretched from fewer pixels has no steep edge.
        QVERIFY2(s.steepestStep * 10 >= contrast * 6, qPrintable(figures));
    }

    // The picture the renderer draws has as many pixels as the icon covers.
    QQuickItem* pictured = pictureItemIn(icon);
    QVERIFY(pictured);
    const QSize texture = picturePixels(pictured);
    const QSizeF expected = QSizeF(pictured->width(), pictured->height()) * m_scale;
    QVERIFY2(qAbs(texture.width() - expected.width()) <= 1 && qAbs(texture.height() - expected.height()) <= 1,
             qPrintable(QStringLiteral("picture %1 x %2 for %3 x %4 device pixels")
                            .arg(texture.width())
                            .arg(texture.height())
                            .arg(expected.width())
                            .arg(expected.height())));
}

// A button that shrinks while pressed scales its icon from outside: the icon draws
// itself anew for the pixels it covers then, and again once the scale is back.
void TestIconRendering::vectorIconRedrawnWhenAnAncestorScales() {
    QuickView quick(200, 160);
    QVERIFY(quick.load(R"(
        import QtQuick
        import Quolva.Ui
        Item {
            Item {
                objectName: "holder"; x: 20; y: 20; width: 24; height: 24
                Icon { objectName: "icon"; name: "send"; size: 24 }
            }
        })"));
    QVERIFY(QTest::qWaitForWindowExposed(&quick.window));
    QQuickItem* picture = pictureItemIn(quick.item(QStringLiteral("icon")));
    QVERIFY(picture);
    const auto expected = [&](qreal scale) {
        return QSize(qRound(24 * scale * m_scale), qRound(24 * scale * m_scale));
    };
    QTRY_COMPARE(picturePixels(picture), expected(1));
    for (const qreal scale : {2.0, 0.5, 1.0}) {
        quick.item(QStringLiteral("holder"))->setScale(scale);
        QTRY_VERIFY2(qAbs(picturePixels(picture).width() - expected(scale).width()) <= 1,
                     qPrintable(QStringLiteral("%1 device pixels wide at scale %2")
                                    .arg(picturePixels(picture).width())
                                    .arg(scale)));
    }
}

// The busy arc starts at its angle and runs clockwise from there, and a running
// spinner draws a new arc for the coming frames.
void TestIconRendering::busyArcTurnsClockwise() {
    QuickView quick(200, 160);
    QVERIFY(quick.load(R"(
        import QtQuick
        import Quolva.Ui
        Rectangle {
            color: "white"
            Spinner { objectName: "icon"; x: 21; y: 21; width: 36; height: 36; color: "black"; running: false }
        })"));
    QVERIFY(QTest::qWaitForWindowExposed(&quick.window));
    QQuickItem* spinner = quick.item(QStringLiteral("icon"));
    QQuickItem* arc = pictureItemIn(spinner);
    QVERIFY(arc);
    const QRgb ground = qRgb(255, 255, 255);
    const auto grabArea = [&] {
        const QImage grab = quick.window.grabWindow();
        return grab.copy(deviceRectOf(spinner, grab));
    };
    // Which half of the box the ink lies in for an arc of 101 degrees (the one at
    // rest) from each start, clockwise from three o'clock; the round end of the
    // 4-wide stroke may reach 2 logical pixels past the middle.
    struct Case {
        qreal start;
        QRectF half; // in logical pixels of the 36 x 36 box
    };
    const Case cases[] = {{-90, QRectF(16, 0, 20, 36)},
                          {0, QRectF(0, 16, 36, 20)},
                          {90, QRectF(0, 0, 20, 36)},
                          {180, QRectF(0, 0, 36, 20)}};
    for (const Case& c : cases) {
        arc->setProperty("startAngle", c.start);
        QTest::qWait(100);
        const QImage area = grabArea();
        const QRect ink = inkBounds(area, area.rect(), ground);
        QVERIFY(!ink.isEmpty());
        const QRectF allowed(c.half.topLeft() * m_scale, c.half.size() * m_scale);
        QVERIFY2(allowed.adjusted(-1, -1, 1, 1).contains(QRectF(ink)),
                 qPrintable(QStringLiteral("from %1 degrees the ink is at %2,%3 %4 x %5 device pixels")
                                .arg(c.start)
                                .arg(ink.x())
                                .arg(ink.y())
                                .arg(ink.width())
                                .arg(ink.height())));
    }

    spinner->setProperty("running", true);
    QImage previous = grabArea();
    for (int frame = 0; frame < 3; ++frame) {
        QTest::qWait(150);
        const QImage next = grabArea();
        QVERIFY2(next != previous, "the running spinner stood still");
        previous = next;
    }
}

// A picture far larger than any screen is drawn at a bounded size and stretched,
// rather than asking for gigabytes of pixels.
void TestIconRendering::hugePictureDrawnAtABoundedSize() {
    QuickView quick(200, 160);
    QVERIFY(quick.load(R"(
        import QtQuick
        import Quolva.Ui
        Item {
            Icon { objectName: "icon"; name: "close"; size: 100000; x: -50000 }
        })"));
    QVERIFY(QTest::qWaitForWindowExposed(&quick.window));
    QQuickItem* picture = pictureItemIn(quick.item(QStringLiteral("icon")));
    QVERIFY(picture);
    QTRY_VERIFY(!picturePixels(picture).isEmpty());
    QCOMPARE(picturePixels(picture), QSize(4096, 4096));
}

namespace {

// Starts an X server and runs this program's cases under it once per scale factor.
int runUnderXvfb(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QProcess xvfb;
    xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    QByteArray display;
    while (xvfb.waitForReadyRead(20000)) {
        display += xvfb.readAllStandardOutput();
        if (display.contains('\n'))
            break;
    }
    display = display.trimmed();
    if (display.isEmpty()) {
        std::fprintf(stderr, "FAIL: Xvfb did not start (%s)\n", qPrintable(xvfb.errorString()));
        return 1;
    }
    int failures = 0;
    for (const QString& scale :
         {QStringLiteral("1"), QStringLiteral("1.25"), QStringLiteral("1.5"), QStringLiteral("2")}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
        env.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
        // One thread renders, so the textures can be read between frames.
        env.insert(QStringLiteral("QSG_RENDER_LOOP"), QStringLiteral("basic"));
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        env.insert(QString::fromLatin1(kScaleVariable), scale);
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        std::printf("--- scale factor %s\n", qPrintable(scale));
        std::fflush(stdout);
        child.start(QCoreApplication::applicationFilePath(), app.arguments().mid(1));
        if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit ||
            child.exitCode() != 0)
            ++failures;
    }
    xvfb.terminate();
    if (!xvfb.waitForFinished(5000))
        xvfb.kill();
    return failures;
}

} // namespace

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet(kScaleVariable))
        return runUnderXvfb(argc, argv);
    QGuiApplication app(argc, argv);
    TestIconRendering test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_icon_rendering.moc"
