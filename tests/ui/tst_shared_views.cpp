// The shared views as real QML in an offscreen window: the connect switch's
// enabled rules, tappable cards, logo geometry, badge colours, the toast overlay,
// the message page's layout, the refresh button driven through QML and the
// shadows' shared pictures.

#include "BoxShadow.h"
#include "Contrast.h"
#include "FocusCue.h"
#include "Hct.h"
#include "Navigator.h"
#include "QuickTestSupport.h"
#include "TextFit.h"
#include "Theme.h"
#include "ToastService.h"
#include "support/TestFiles.h"

#include <QCoroTask>
#include <QPointer>
#include <QTemporaryDir>

#include <QGuiApplication>
#include <QQuickStyle>
#include <QStyleHints>

using namespace quolva;
using namespace quolva::testing;

namespace {

// Looks at direct children alone and compares the exact class name, so a MouseArea that is nested
// deeper, or whose QML adds properties of its own and so has a generated class name, is not found.
// The result is null then, and callers that use it at once rely on the control keeping its plain
// MouseArea as a direct child.
QQuickItem* mouseAreaOf(QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
        if (QByteArray(child->metaObject()->className()) == "QQuickMouseArea")
            return child;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in the order declared: initTestCase once, init before each test
// function and again before each row of a data-driven one. Theme, ToastService, FocusCue and
// Navigator are process-wide objects that outlive a test's view. init puts the first three back to
// a known state, and the tests that open pages reset the navigator themselves.
class TestSharedViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void connectSwitchIgnoresInputWhileBusy();
    void connectSwitchWithoutActionIsDisabled();
    void tappableCardRunsItsActionOnce();
    void controlInsideATappableRegionTakesItsOwnTaps_data();
    void controlInsideATappableRegionTakesItsOwnTaps();
    void tabScrollsTheFocusedControlIntoView();
    void focusRingShowsOutsideTheFocusedControl();
    void focusRingShowsOnlyWhileTheKeyboardIsInUse();
    void logoGeometry();
    void badgeColoursInDark();
    void toastsReplaceEachOtherAndVanish();
    void toastColoursByTheme_data();
    void toastColoursByTheme();
    void messagePageLayout_data();
    void messagePageLayout();
    void refreshButtonThroughQml();
    void cardTileCutsLongSubtitle();
    void sheetFrameShowsAShortBodyWholeAndScrollsATallOne();
    void modalPagesCloseByButtonAndBarrier();
    void escapeClosesTheTopModal();
    void modalBarrierTakesThePagesOpacity();
    void pageStackMovesPagesInAndOut();
    void hiddenShadowsMakeNoPicture();
    void shadowsOfOneLookShareOnePicture();
};

// The style has to be chosen before the first Quick Controls type is loaded, since Qt ignores a
// later change. That is why it happens here and not in the single tests.
void TestSharedViews::initTestCase() {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    loadAppFonts();
}

// Because this runs before each test and data row, a test may switch to dark or leave a toast
// showing without cleaning up, even when a failed check makes it return early.
void TestSharedViews::init() {
    Theme::instance()->setDark(false);
    ToastService::instance()->dismissAll();
    // As after a key press: earlier tests' clicks hid the focus ring.
    FocusCue::instance()->setShown(true);
}

void TestSharedViews::connectSwitchIgnoresInputWhileBusy() {
    QuickView view;
    // The fixture only records the calls and the last argument. It never writes value back, so the
    // switch stays off until the test itself sets the property.
    QQuickItem* root = view.load(R"(
        import QtQuick
        import Quolva.Ui
        Item {
            property int calls: 0
            property var last
            BrandConnectSwitch {
                objectName: "dash-switch"
                busy: true
                value: false
                changeAction: v => { parent.calls++; parent.last = v }
            }
        })");
    QVERIFY(root);
    QQuickItem* sw = view.item(QStringLiteral("dash-switch"));
    QVERIFY(sw);
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));
    // Pointer and keyboard reach the action by separate ways, so a busy switch has to refuse each
    // of them: one click and two keys must leave the count at 0.
    click(sw);
    pressKey(sw, Qt::Key_Space);
    pressKey(sw, Qt::Key_Return);
    QCOMPARE(root->property("calls").toInt(), 0);
    // The cursor belongs to the MouseArea inside the switch and not to the switch item, so it is
    // read there. It is what tells the user whether the switch takes a click.
    QCOMPARE(mouseAreaOf(sw)->cursor().shape(), Qt::ArrowCursor);

    // The same switch is freed without reloading, which shows that cursor and input follow busy as
    // it changes.
    sw->setProperty("busy", false);
    QCOMPARE(mouseAreaOf(sw)->cursor().shape(), Qt::PointingHandCursor);
    click(sw);
    QCOMPARE(root->property("calls").toInt(), 1);
    QCOMPARE(root->property("last").toBool(), true); // the opposite of value
    pressKey(sw, Qt::Key_Space);
    pressKey(sw, Qt::Key_Enter);
    // One click, one Space and one Enter make 3. A control that ran its action on both press and
    // release would overshoot.
    QCOMPARE(root->property("calls").toInt(), 3);

    // The knob moves to the right end over 260 ms when the value turns on.
    QQuickItem* knob = view.item(QStringLiteral("connect-switch-knob"));
    // The knob still rests at the left end after three accepted inputs: the switch asks for a
    // change through changeAction and leaves its value to the owner.
    QCOMPARE(knob->x(), 6.0);
    sw->setProperty("value", true);
    // 120 ms falls inside the 260 ms move, so the strict bounds below fail both for a knob that
    // has not started and for one that jumped straight to 84.
    QTest::qWait(120);
    QVERIFY(knob->x() > 6.0 && knob->x() < 84.0);
    // Polls for the end position, so the length of the rest of the animation does not matter here.
    QTRY_COMPARE(knob->x(), 84.0);
}

// With changeAction left unset the switch counts as disabled although it is not busy. Here the
// loaded root is the switch itself, so its properties are read from root.
void TestSharedViews::connectSwitchWithoutActionIsDisabled() {
    QuickView view;
    QQuickItem* root = view.load(R"(
        import QtQuick
        import Quolva.Ui
        BrandConnectSwitch { objectName: "dash-switch" })");
    QVERIFY(root);
    QCOMPARE(root->property("switchEnabled").toBool(), false);
    QCOMPARE(mouseAreaOf(root)->cursor().shape(), Qt::ArrowCursor);
    click(root); // nothing to call, nothing breaks
}

void TestSharedViews::tappableCardRunsItsActionOnce() {
    QuickView view;
    // The counter sits on the parent item, so action reaches it as parent.taps. The second card
    // has no action and serves as the size to compare with.
    QQuickItem* root = view.load(R"(
        import QtQuick
        import Quolva.Ui
        Item {
            property int taps: 0
            SurfaceCard {
                objectName: "test-card"
                width: 300
                action: () => parent.taps++
                AppText { text: "card" }
            }
            SurfaceCard {
                objectName: "test-plain"
                y: 200
                width: 300
                AppText { text: "plain" }
            }
        })");
    QVERIFY(root);
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));
    QQuickItem* card = view.item(QStringLiteral("test-card"));
    click(card);
    // The count is checked after each input, 1, 2, 3, so that a doubled tap cannot be hidden by a
    // key that did nothing.
    QCOMPARE(root->property("taps").toInt(), 1);
    pressKey(card, Qt::Key_Return);
    QCOMPARE(root->property("taps").toInt(), 2);
    pressKey(card, Qt::Key_Space);
    // Both cards hold one short line of text and get the same fixed width, so the implicit heights
    // can differ only by what being tappable adds.
    QCOMPARE(root->property("taps").toInt(), 3);
    // A tappable card is as large as a plain one: its focus ring draws outside it.
    QCOMPARE(card->implicitHeight(), view.item(QStringLiteral("test-plain"))->implicitHeight());
}

// The row's string is pasted into the QML as a type name, so a wrapper added here has to accept
// objectName, a position, a size, an action and one content item.
void TestSharedViews::controlInsideATappableRegionTakesItsOwnTaps_data() {
    QTest::addColumn<QString>("wrapper");
    QTest::newRow("ClickRegion") << QStringLiteral("ClickRegion");
    QTest::newRow("HoverInkCard") << QStringLiteral("HoverInkCard");
}

// A switch or button inside a tappable tile: its taps are its own, the rest of
// the tile runs the tile's action, each once.
void TestSharedViews::controlInsideATappableRegionTakesItsOwnTaps() {
    QFETCH(QString, wrapper);
    QuickView view;
    // The inner controls count through the id root, because their own parent is the content item
    // inside the tile and has no counters. The tile's action can still use parent.
    QQuickItem* root = view.load(QStringLiteral(R"(
        import QtQuick
        import QtQuick.Controls.Basic
        import Quolva.Ui
        Item {
            property int tile: 0
            property int inner: 0
            %1 {
                objectName: "test-tile"
                x: 10; y: 10; width: 300; height: 80
                action: () => parent.tile++
                Item {
                    implicitWidth: 300; implicitHeight: 80
                    Switch { objectName: "test-switch"; x: 20; y: 20; onToggled: root.inner++ }
                    ClickRegion {
                        objectName: "test-inner"
                        x: 200; y: 20; width: 80; height: 40
                        action: () => root.inner++
                        Rectangle { color: "red" }
                    }
                }
            }
            id: root
        })")
                                     .arg(wrapper)
                                     .toUtf8());
    QVERIFY(root);
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));
    click(view.item(QStringLiteral("test-inner")));
    QCOMPARE(root->property("inner").toInt(), 1);
    // The tile's counter is checked after each inner tap: if the press also travelled on to the
    // tile, inner would still be right and only this line would show it.
    QCOMPARE(root->property("tile").toInt(), 0);
    QQuickItem* toggle = view.item(QStringLiteral("test-switch"));
    click(toggle);
    QCOMPARE(toggle->property("checked").toBool(), true);
    // The switch and the inner button share one counter, so it stands at 2 after one tap on each.
    QCOMPARE(root->property("inner").toInt(), 2);
    QCOMPARE(root->property("tile").toInt(), 0);
    // The tile's own ground.
    QTest::mouseClick(&view.window, Qt::LeftButton, Qt::NoModifier, QPoint(150, 80));
    // The tile covers 10 to 310 across and 10 to 90 down, and the inner button ends at y 10 + 20 +
    // 40 = 70. The point 150,80 is therefore on the tile and below the button.
    QCOMPARE(root->property("tile").toInt(), 1);
    QCOMPARE(root->property("inner").toInt(), 2);
}

// Tab onto a control below the fold of a scrolling page brings it into view, Page
// Up and Page Down scroll it, and the scroll bar is shown while the page is taller
// than the window.
void TestSharedViews::tabScrollsTheFocusedControlIntoView() {
    // Eight rows of 60 with seven gaps of 12 need 564 pixels, well over the 300 of the window, so
    // the later rows start out of sight.
    QuickView view(360, 300);
    QQuickItem* root = view.load(R"(
        import QtQuick
        import Quolva.Ui
        PageBackground {
            Column {
                spacing: 12
                Repeater {
                    model: 8
                    ClickRegion {
                        required property int index
                        objectName: "test-row-" + index
                        width: 300; height: 60
                        action: () => {}
                        Rectangle { color: "grey" }
                    }
                }
            }
        })");
    QVERIFY(root);
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));
    QQuickItem* flick = nullptr;
    for (QQuickItem* child : root->childItems()) {
        // inherits() follows the C++ class chain, so it also matches a Flickable that QML has
        // extended and that carries a generated class name.
        if (child->inherits("QQuickFlickable"))
            flick = child;
    }
    QVERIFY(flick);
    QQuickItem* scrollBar = nullptr;
    // A ScrollBar attached to a Flickable becomes a child of the Flickable itself and not of its
    // moving content, so the direct children are the place to look.
    for (QQuickItem* child : flick->childItems()) {
        if (child->inherits("QQuickScrollBar"))
            scrollBar = child;
    }
    QVERIFY(scrollBar);
    // The bar's policy uses the values of Qt::ScrollBarPolicy, and so can be compared as an int.
    QCOMPARE(scrollBar->property("policy").toInt(), int(Qt::ScrollBarAlwaysOn));
    QVERIFY(scrollBar->isVisible());

    // Focusing a row that is already in view must not move the page, which gives the following
    // steps a known start at 0.
    view.item(QStringLiteral("test-row-0"))->forceActiveFocus();
    QCOMPARE(flick->property("contentY").toReal(), 0.0);
    // One Tab per row: the focus must not stop at anything between two rows, or the row looked up
    // here would not have it.
    for (int row = 1; row < 8; ++row) {
        QTest::keyClick(&view.window, Qt::Key_Tab);
        QQuickItem* focused = view.item(QStringLiteral("test-row-%1").arg(row));
        QVERIFY(focused->hasActiveFocus());
        // Scene coordinates include the scroll offset, so 0 to 300 is exactly what the window
        // shows. The check follows the key directly, so the row must be in view without waiting
        // for an animation.
        const QRectF shown = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
        QVERIFY2(
            shown.top() >= 0 && shown.bottom() <= 300,
            qPrintable(QStringLiteral("row %1 at %2..%3").arg(row).arg(shown.top()).arg(shown.bottom())));
    }
    // Rows that were all in view from the start would pass the loop as well; this shows that the
    // page really moved.
    QVERIFY(flick->property("contentY").toReal() > 0);
    // Back up to the top.
    QTest::keyClick(&view.window, Qt::Key_Backtab, Qt::ShiftModifier);
    // The Backtab above goes from row 7 to row 6, and these six go on to row 0, seven steps in
    // all.
    for (int row = 6; row > 0; --row)
        QTest::keyClick(&view.window, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(view.item(QStringLiteral("test-row-0"))->hasActiveFocus());
    QCOMPARE(flick->property("contentY").toReal(), 0.0);

    // Page Down and Page Up move by most of a window, never past either end.
    QTest::keyClick(&view.window, Qt::Key_PageDown);
    // From 0, one Page Down must pass 200 of the window's 300 pixels, enough to count as a page
    // and not as a line step.
    const qreal down = flick->property("contentY").toReal();
    QVERIFY2(down > 200, qPrintable(QString::number(down)));
    // Far more presses than the page needs, so that the end is reached and then pushed against.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&view.window, Qt::Key_PageDown);
    // The largest offset is the content's height less the height of the view. Equality shows both
    // that the end was reached and that the extra presses did not overshoot it.
    QCOMPARE(flick->property("contentY").toReal(),
             flick->property("contentHeight").toReal() - flick->height());
    // As many Page Ups as there were Page Downs, again more than the distance needs, so the top is
    // pushed against too.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(&view.window, Qt::Key_PageUp);
    QCOMPARE(flick->property("contentY").toReal(), 0.0);
}

void TestSharedViews::focusRingShowsOutsideTheFocusedControl() {
    QuickView view;
    QQuickItem* root = view.load(R"(
        import QtQuick
        import Quolva.Ui
        Item {
            ClickRegion {
                objectName: "test-first"
                x: 20; y: 20; width: 120; height: 48
                radius: 24
                action: () => {}
                Rectangle { objectName: "test-first-face"; radius: 24; color: "red" }
            }
            ClickRegion {
                objectName: "test-second"
                x: 20; y: 100; width: 120; height: 48
                action: () => {}
                Rectangle { color: "blue" }
            }
        })");
    QVERIFY(root);
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));
    QQuickItem* first = view.item(QStringLiteral("test-first"));
    QQuickItem* face = view.item(QStringLiteral("test-first-face"));
    QVERIFY(first && face);
    // The face sets no size of its own, so it shows that the region stretches its content over its
    // whole area and gives up no margin for the ring.
    QCOMPARE(face->size(), first->size()); // the visible control keeps its size

    // Each region has a ring of this name, so the search starts at the region and not at the
    // window.
    QQuickItem* ring = findItem(first, QStringLiteral("focus-ring"));
    QVERIFY(ring);
    // init() has turned the focus cue on, so the ring is hidden here because the control lacks
    // focus, not because the mouse is in use.
    QVERIFY(!ring->isVisible());
    first->forceActiveFocus();
    QVERIFY(ring->isVisible());
    // In the control's own coordinates the control is 0,0 to 120,48. The ring must contain that
    // and be wider as well, since contains() would also accept a ring of the same size.
    const QRectF ringRect = ring->mapRectToItem(first, QRectF(0, 0, ring->width(), ring->height()));
    QVERIFY(ringRect.contains(QRectF(0, 0, first->width(), first->height())));
    QVERIFY(ringRect.width() > first->width());
    // border is a grouped property, an object of its own, so its colour takes two reads. The light
    // palette applies because init() has set the light theme.
    QCOMPARE(ring->property("border").value<QObject*>()->property("color").value<QColor>(),
             Theme::instance()->lightPalette()->accent);

    // Tab moves the ring to the next control.
    QTest::keyClick(&view.window, Qt::Key_Tab);
    // Both halves matter: the focus has arrived at the second control, and the first ring went
    // with it.
    QVERIFY(view.item(QStringLiteral("test-second"))->hasActiveFocus());
    QVERIFY(!ring->isVisible());
}

// A screen's first focus shows no ring to a mouse user; the first key shows it,
// the next click hides it again.
void TestSharedViews::focusRingShowsOnlyWhileTheKeyboardIsInUse() {
    QuickView view;
    QQuickItem* root = view.load(R"(
        import QtQuick
        import Quolva.Ui
        Item {
            ClickRegion {
                objectName: "test-first"
                x: 20; y: 20; width: 120; height: 48
                action: () => {}
                Rectangle { color: "red" }
            }
            ClickRegion {
                objectName: "test-second"
                x: 20; y: 100; width: 120; height: 48
                action: () => {}
                Rectangle { color: "blue" }
            }
        })");
    QVERIFY(root);
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));
    QQuickItem* first = view.item(QStringLiteral("test-first"));
    QQuickItem* firstRing = findItem(first, QStringLiteral("focus-ring"));
    QQuickItem* secondRing = findItem(view.item(QStringLiteral("test-second")), QStringLiteral("focus-ring"));
    // init() leaves the cue on, so this click is what puts the test in the state of a mouse user.
    // The point 300,300 is outside both regions, which end at 140 across and 148 down.
    QTest::mouseClick(&view.window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    first->forceActiveFocus();
    QVERIFY(first->hasActiveFocus());
    QVERIFY(!firstRing->isVisible());

    // One key does two things: it turns the cue on and moves the focus. The ring therefore appears
    // on the second control, and the first one, focused a moment before, never shows its own.
    QTest::keyClick(&view.window, Qt::Key_Tab);
    QVERIFY(secondRing->isVisible());
    QVERIFY(!firstRing->isVisible());
    QTest::mouseClick(&view.window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    // The click on empty ground leaves the focus where it was. The ring is hidden by the cue
    // alone, so the next key can bring it back at the same control.
    QVERIFY(view.item(QStringLiteral("test-second"))->hasActiveFocus());
    QVERIFY(!secondRing->isVisible());
}

void TestSharedViews::logoGeometry() {
    QuickView view;
    QQuickItem* root = view.load(R"(
        import QtQuick
        import Quolva.Ui
        Item {
            BrandLogo { objectName: "tile"; kind: "tile"; size: 84 }
            BrandLogo { objectName: "tile24"; kind: "tile"; size: 84; radius: 24 }
            BrandLogo { objectName: "horizontal"; kind: "horizontal"; logoHeight: 28 }
            BrandLogo { objectName: "stacked"; kind: "stacked"; logoWidth: 190 }
            AuthHeaderLogo { objectName: "auth" }
        })");
    QVERIFY(root);
    // Without a radius the tile rounds its corners by 0.28 of its size, 84 * 0.28 = 23.52; an
    // explicit radius replaces that, as the 24 on the next line shows.
    QCOMPARE(view.item("tile")->property("tileRadius").toDouble(), 84 * 0.28);
    QCOMPARE(view.item("tile24")->property("tileRadius").toDouble(), 24.0);
    // Only the height of 28 is given; the width of 128 comes from the logo's own proportions. The
    // stacked logo works the other way round, from its width, and is square.
    QCOMPARE(view.item("horizontal")->width(), 128.0);
    QCOMPARE(view.item("horizontal")->height(), 28.0);
    QCOMPARE(view.item("stacked")->width(), 190.0);
    QCOMPARE(view.item("stacked")->height(), 190.0);
    QCOMPARE(view.item("auth")->implicitWidth(), 77.0);
    QVERIFY(view.item("tile")->property("source").toString().endsWith("quolva-mark-color.svg"));
    // The theme changes under items that already exist, so the sources have to be bound to it and
    // not read once at creation.
    Theme::instance()->setDark(true);
    QVERIFY(view.item("tile")->property("source").toString().endsWith("quolva-mark-onnavy.svg"));
    QVERIFY(
        view.item("horizontal")->property("source").toString().endsWith("quolva-logo-horizontal-white.svg"));
}

void TestSharedViews::badgeColoursInDark() {
    Theme::instance()->setDark(true);
    QuickView view;
    QQuickItem* root = view.load(R"(
        import QtQuick
        import Quolva.Ui
        Item {
            BadgeChip { objectName: "tint"; label: "Linux"; badgeStyle: "tint"; tone: "#D41835" }
            BadgeChip { objectName: "outline"; label: "Premium"; badgeStyle: "outline"; tone: "#D41835" }
            BadgeChip { objectName: "green"; label: "ok"; badgeStyle: "tint"; tone: "#12A15E" }
        })");
    QVERIFY(root);
    // A label in the accent's (or its own) hue, legible on the chip's tint over the dark card.
    const QColor card = Theme::instance()->darkPalette()->card;
    // A tint is partly transparent, so the contrast has to be measured against what the eye sees:
    // at opacity 0.12 the ground is 12 % of the tone and 88 % of the card, channel by channel. The
    // name doubles as the failure message.
    const auto checkLabel = [&](const char* name, QRgb hue) {
        QQuickItem* chip = view.item(QString::fromLatin1(name));
        const QColor text = chip->property("textColor").value<QColor>();
        const QColor fill = chip->property("color").value<QColor>();
        const QColor ground =
            QColor::fromRgbF(fill.redF() * fill.alphaF() + card.redF() * (1 - fill.alphaF()),
                             fill.greenF() * fill.alphaF() + card.greenF() * (1 - fill.alphaF()),
                             fill.blueF() * fill.alphaF() + card.blueF() * (1 - fill.alphaF()));
        QVERIFY2(contrastRatio(text, ground) >= kBodyTextContrast, name);
        // Lightness may move as far as legibility needs, but the hue has to stay within 2 degrees,
        // so that a badge is still recognised by its colour.
        QVERIFY2(std::abs(color::Hct::fromArgb(text.rgba()).hue() - color::Hct::fromArgb(hue).hue()) < 2.0,
                 name);
    };
    QQuickItem* tint = view.item("tint");
    const QColor fill = tint->property("color").value<QColor>();
    // rgb() leaves out the opacity, so colour and opacity are checked apart. The chip keeps the
    // given tone as its fill; it is the label that gets a lighter shade in the dark.
    QCOMPARE(fill.rgb(), QColor(0xd41835).rgb());
    QVERIFY(std::abs(fill.alphaF() - 0.12) < 0.01);
    checkLabel("tint", 0xffec5168);
    QQuickItem* outline = view.item("outline");
    QCOMPARE(outline->property("textColor").value<QColor>(), QColor(0xec5168)); // already legible
    // The outline chip has no fill, so its label stands directly on the card.
    QCOMPARE(outline->property("color").value<QColor>().alpha(), 0);
    // A tone other than the accent keeps its own hue, so the green is compared with itself and not
    // with the accent's red.
    checkLabel("green", 0xff12a15e);
}

void TestSharedViews::toastsReplaceEachOtherAndVanish() {
    QuickView view;
    QQuickItem* root = view.load(R"(
        import QtQuick
        import Quolva.Ui
        Item { ToastOverlay {} })");
    QVERIFY(root);
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));
    QQuickItem* card = view.item("toast-card");
    QQuickItem* text = view.item("toast-text");
    // An error may take three lines and an information one; the two limits below are read from the
    // same text item after each toast.
    showToast(ToastType::err, QStringLiteral("first"));
    QTRY_VERIFY(isShown(card));
    QCOMPARE(text->property("text").toString(), QStringLiteral("first"));
    QCOMPARE(text->property("maximumLineCount").toInt(), 3);
    QTest::qWait(1000);
    showToast(ToastType::info, QStringLiteral("second"));
    // Read without waiting: the second toast takes over the shown card at once and does not queue
    // behind the first.
    QCOMPARE(text->property("text").toString(), QStringLiteral("second"));
    QCOMPARE(text->property("maximumLineCount").toInt(), 1);
    QTest::qWait(400);
    QUOLVA_VERIFY_TEXTS_FIT(root);
    // One card only, whatever was shown before.
    int cards = 0;
    // A std::function, because the lambda has to call itself. It starts at the window's content
    // item, so a card outside the loaded root would be counted too.
    std::function<void(QQuickItem*)> count = [&](QQuickItem* i) {
        if (i->objectName() == QLatin1String("toast-card") && isShown(i))
            ++cards;
        for (QQuickItem* c : i->childItems())
            count(c);
    };
    count(view.window.contentItem());
    QCOMPARE(cards, 1);
    // 400 + 2500 ms is 2.9 s after the second toast and 3.9 s after the first. The card must still
    // be there at this point and gone within another 1.5 s, about 4.4 s after the second toast.
    QTest::qWait(2500);
    QVERIFY(isShown(card));
    QTRY_VERIFY_WITH_TIMEOUT(!isShown(card), 1500);
}

// The type column holds the number that show() takes: 0 for an error, 1 for information and 2 for
// success, as the row names tell.
void TestSharedViews::toastColoursByTheme_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("type");
    QTest::addColumn<QColor>("icon");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("message");
    QTest::newRow("info dark") << true << 1 << QColor(0x98a2b3) << QColor(0x162137) << QColor(0xf2f4f7);
    QTest::newRow("info light") << false << 1 << QColor(0x5e697d) << QColor(Qt::white) << QColor(0x111827);
    QTest::newRow("err dark") << true << 0 << QColor(0xec5168) << QColor(0x162137) << QColor(0xf2f4f7);
    QTest::newRow("err light") << false << 0 << QColor(0xd41835) << QColor(Qt::white) << QColor(0x111827);
    QTest::newRow("success") << false << 2 << QColor(0x12a15e) << QColor(Qt::white) << QColor(0x111827);
}

void TestSharedViews::toastColoursByTheme() {
    QFETCH(bool, dark);
    QFETCH(int, type);
    QFETCH(QColor, icon);
    QFETCH(QColor, background);
    QFETCH(QColor, message);
    // The theme is set before the view is loaded, so the rows test the colours a new overlay
    // takes, not a change of theme under a visible toast.
    Theme::instance()->setDark(dark);
    QuickView view;
    QVERIFY(view.load("import QtQuick\nimport Quolva.Ui\nItem { ToastOverlay {} }"));
    ToastService::instance()->show(type, QStringLiteral("hello"));
    QCOMPARE(view.item("toast-icon")->property("color").value<QColor>(), icon);
    QCOMPARE(view.item("toast-card")->property("color").value<QColor>(), background);
    QCOMPARE(view.item("toast-text")->property("color").value<QColor>(), message);
}

// The rows follow a card of 420 at most with 48 pixels of the window kept free: 400 - 48 = 352,
// while 700 gives 420. At 468 both limits meet, 468 - 48 = 420, where an off-by-one would show.
void TestSharedViews::messagePageLayout_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("cardWidth");
    QTest::newRow("narrow") << 400 << 352;
    QTest::newRow("wide") << 700 << 420;
    QTest::newRow("exactly 468") << 468 << 420;
}

void TestSharedViews::messagePageLayout() {
    QFETCH(int, windowWidth);
    QFETCH(int, cardWidth);
    QuickView view(windowWidth, 600);
    // About 1900 characters, far more than the message area can hold. The text is pasted into a
    // QML string literal, so it must stay free of quotes, backslashes and line breaks.
    QString longMessage;
    for (int i = 0; i < 80; ++i)
        longMessage += QStringLiteral("A long message line %1. ").arg(i);
    QQuickItem* root = view.load(QStringLiteral(R"(
        import QtQuick
        import Quolva.Ui
        Item { MessagePage { title: "Login Failed"; message: "%1" } })")
                                     .arg(longMessage)
                                     .toUtf8());
    QVERIFY(root);
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));
    QQuickItem* card = view.item("message-card");
    QCOMPARE(card->width(), double(cardWidth));
    QQuickItem* scroll = view.item("message-scroll");
    // The message gets at most 40 % of the window, 240 of 600 pixels, with half a pixel allowed
    // for rounding. The rest has to be reachable, so the area must also be interactive.
    QVERIFY(scroll->height() <= 600 * 0.4 + 0.5);
    QVERIFY(scroll->property("interactive").toBool());
    // Header and Close button stay inside the window.
    QQuickItem* close = view.item("message-close");
    // Mapped into the window's coordinates, the lower edge of the button shows whether the long
    // text pushed it out at the bottom; the title is checked in the same way at the top.
    const QPointF bottom = close->mapToScene(QPointF(0, close->height()));
    QVERIFY2(bottom.y() <= 600, qPrintable(QString::number(bottom.y())));
    QVERIFY(view.item("message-title")->mapToScene(QPointF(0, 0)).y() >= 0);
    QCOMPARE(close->height(), 48.0);
}

void TestSharedViews::refreshButtonThroughQml() {
    QuickView view;
    // The first action hands its resolve function to the root, so the test decides when the work
    // ends. The second one throws before it can return a promise.
    QQuickItem* root = view.load(R"(
        import QtQuick
        import Quolva.Ui
        Item {
            property int runs: 0
            property var resolve: null
            RefreshActionButton {
                objectName: "ok"
                tooltip: "Update"
                refreshAction: () => new Promise(r => { parent.runs++; parent.resolve = r })
            }
            RefreshActionButton {
                objectName: "throws"
                y: 60
                refreshAction: () => { throw new Error("boom") }
            }
        })");
    QVERIFY(root);
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));
    QQuickItem* ok = view.item("ok");
    click(ok);
    QCOMPARE(ok->property("phase").toInt(), 1); // busy
    click(ok);                                  // ignored while busy
    // The second click must not start another run: it would replace the stored resolve function,
    // and the first promise could then never be settled.
    QCOMPARE(root->property("runs").toInt(), 1);
    // The stored function comes back from QML as a QJSValue and is called with true, which the
    // button takes as success.
    QMetaObject::invokeMethod(root,
                              [root] { root->property("resolve").value<QJSValue>().call({QJSValue(true)}); });
    QTRY_COMPARE(ok->property("phase").toInt(), 2); // success, after the arc settles
    // The success mark is temporary: phase 2 has to fall back to 0, idle, within 2.5 s without
    // further input.
    QTRY_COMPARE_WITH_TIMEOUT(ok->property("phase").toInt(), 0, 2500);

    QQuickItem* throws = view.item("throws");
    click(throws);
    // An exception from the action ends in the same failure phase, 3, and must not leave the
    // button busy.
    QTRY_COMPARE(throws->property("phase").toInt(), 3); // failure, never an error
}

void TestSharedViews::cardTileCutsLongSubtitle() {
    QuickView view;
    QQuickItem* root = view.load(R"(
        import QtQuick
        import Quolva.Ui
        CardTile {
            width: 320
            title: "Telegram"
            subtitle: "A very long subtitle that goes on and on, far longer than two lines of a narrow tile can hold, so it must be cut."
            action: () => {}
        })");
    QVERIFY(root);
    QQuickItem* subtitle = nullptr;
    // The text item has no name to look up, so the tree is searched by its content. An item
    // without a text property gives an empty string and does not match.
    std::function<void(QQuickItem*)> find = [&](QQuickItem* i) {
        if (i->property("text").toString().startsWith("A very long"))
            subtitle = i;
        for (QQuickItem* c : i->childItems())
            find(c);
    };
    find(root);
    QVERIFY(subtitle);
    // The line count is right only after the text has been laid out in the tile's width, hence the
    // polling. Two lines alone could be a text that fits, so truncated is checked as well.
    QTRY_COMPARE(subtitle->property("lineCount").toInt(), 2);
    QCOMPARE(subtitle->property("truncated").toBool(), true);
}

// A body that fits is shown whole, with no scroll bar; a tall one makes the
// sheet 90 % of the window high and scrolls under the header that stays.
void TestSharedViews::sheetFrameShowsAShortBodyWholeAndScrollsATallOne() {
    // The sheet may be 900 * 0.9 = 810 pixels high. A body of 200 stays far below that, and one of
    // 1500 exceeds it whatever the header takes.
    for (const int bodyHeight : {200, 1500}) {
        QuickView view(420, 900);
        QQuickItem* root = view.load(QStringLiteral(R"(
            import QtQuick
            import Quolva.Ui
            Item {
                SheetFrame {
                    objectName: "test-sheet"
                    width: 420
                    height: implicitHeight
                    scrollable: true
                    title: "Sheet"
                    Rectangle { width: 300; height: %1; color: "grey" }
                }
            })")
                                         .arg(bodyHeight)
                                         .toUtf8());
        QVERIFY(root);
        QVERIFY(QTest::qWaitForWindowExposed(&view.window));
        QQuickItem* sheet = view.item(QStringLiteral("test-sheet"));
        // A breadth-first search: children join the end of the queue, so the Flickable nearest to
        // the sheet is found first, and the loop stops there.
        QList<QQuickItem*> pending{sheet};
        QQuickItem* flick = nullptr;
        while (!pending.isEmpty() && !flick) {
            QQuickItem* next = pending.takeFirst();
            if (next->inherits("QQuickFlickable"))
                flick = next;
            pending.append(next->childItems());
        }
        QVERIFY(flick);
        const qreal content = flick->property("contentHeight").toReal();
        // The scrolled content is the body and nothing else; header and padding are outside the
        // Flickable, so they do not scroll away.
        QCOMPARE(content, qreal(bodyHeight));
        if (bodyHeight == 200) {
            // The view is as tall as its content, so there is nothing to scroll and dragging is
            // off.
            QCOMPARE(flick->height(), content);
            QVERIFY(!flick->property("interactive").toBool());
        } else {
            QCOMPARE(sheet->height(), 900 * 0.9);
            QVERIFY(flick->property("interactive").toBool());
            QVERIFY(isShown(view.item(QStringLiteral("sheet-close"))));
        }
    }
}

void TestSharedViews::modalPagesCloseByButtonAndBarrier() {
    Navigator* nav = Navigator::instance();
    // The navigator outlives the views, and a failed check returns before the reset at the end of
    // a test. Resetting at the start keeps such a leftover page out of this one.
    nav->resetForTesting();
    QuickView view;
    QVERIFY(view.load("import QtQuick\nimport Quolva.Ui\nItem { ModalHost {} }"));
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));

    // The Close button closes the message page; its future completes.
    auto message = nav->showMessagePage(QStringLiteral("Login Failed"), QStringLiteral("Wrong password"));
    QCOMPARE(nav->modalCount(), 1);
    QQuickItem* close = view.item("message-close");
    QVERIFY(close);
    QTest::qWait(300); // the 220 ms entrance
    click(close);
    // The count falls as soon as the click is handled, while the future and the removal of the
    // page may need the event loop; those two are therefore polled.
    QCOMPARE(nav->modalCount(), 0);
    QTRY_VERIFY(message.isReady());
    QTRY_VERIFY(!view.item("message-page"));

    // A tap on the barrier closes a modal page with no value.
    auto dismissed = nav->showModalPage(QUrl(QStringLiteral("qrc:/Quolva/Ui/MessagePage.qml")),
                                        {{QStringLiteral("title"), QStringLiteral("t")}});
    // A press within the double-click interval after opening belongs to the opening double click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    QQuickItem* barrier = view.item("modal-barrier");
    QVERIFY(barrier);
    QTest::mouseClick(&view.window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTRY_VERIFY(dismissed.isReady());
    // The task is moved because it cannot be copied, and as it is ready the wait returns at once.
    // An invalid QVariant is how a caller tells a dismissed page from one closed with a value.
    QVERIFY(!QCoro::waitFor(std::move(dismissed)).isValid());

    // popSafely from a view whose route is gone does nothing.
    nav->openMessagePage(QStringLiteral("a"), QStringLiteral("b"));
    // A QPointer turns null when the item is destroyed, which is how the test sees that the first
    // page has really gone.
    QPointer<QQuickItem> page = view.item("message-page");
    QVERIFY(page);
    nav->pop(QStringLiteral("closed"));
    QCOMPARE(nav->modalCount(), 0);
    // The second page opens while the first may still be on its way out, so popSafely is called
    // with another page on top: the one it could wrongly close.
    nav->openMessagePage(QStringLiteral("c"), QStringLiteral("d"));
    QTRY_VERIFY(!page);
    nav->popSafely(page.data());
    // page is null by now, and the count of 1 shows that page c was left alone.
    QCOMPARE(nav->modalCount(), 1);
    nav->pop();
    nav->resetForTesting();
}

void TestSharedViews::escapeClosesTheTopModal() {
    Navigator* nav = Navigator::instance();
    nav->resetForTesting();
    QuickView view;
    QQuickItem* root = view.load(R"(
        import QtQuick
        import Quolva.Ui
        Item {
            TextInput { objectName: "test-below"; width: 100; height: 20; focus: true }
            ModalHost {}
        })");
    QVERIFY(root);
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));
    QQuickItem* below = view.item(QStringLiteral("test-below"));
    // Gives the focus a place to come back to; the checks after each closing depend on it.
    below->forceActiveFocus();

    // The message dialog closes on Escape, like its Close; the focus goes back.
    auto message = nav->showMessagePage(QStringLiteral("Login Failed"), QStringLiteral("Wrong password"));
    QCOMPARE(nav->modalCount(), 1);
    // An open dialog must take the focus from the field below, or Escape and typed text would go
    // to that field.
    QVERIFY(!below->hasActiveFocus());
    QTest::keyClick(&view.window, Qt::Key_Escape);
    QCOMPARE(nav->modalCount(), 0);
    QTRY_VERIFY(message.isReady());
    QVERIFY(below->hasActiveFocus());

    // Two modal pages: Escape from a field inside the top one closes only that one, with no value.
    QTemporaryDir dir;
    // The page needs a text field that takes focus, so it is written as a file of its own. dir
    // removes it when the test ends and therefore has to live as long as the page may be loaded
    // from it.
    const QString page = test::writeTestFile(dir, QStringLiteral("FieldPage.qml"),
                                             "import QtQuick\nItem { TextInput { objectName: \"test-field\"; "
                                             "width: 100; height: 20; focus: true } }");
    auto lower = nav->showModalPage(QUrl(QStringLiteral("qrc:/Quolva/Ui/MessagePage.qml")),
                                    {{QStringLiteral("title"), QStringLiteral("t")}});
    auto upper = nav->showModalPage(QUrl::fromLocalFile(page), {});
    QCOMPARE(nav->modalCount(), 2);
    // The field is looked up on each try, and its existence is checked first, since it may not be
    // there yet.
    QTRY_VERIFY(view.item(QStringLiteral("test-field")) &&
                view.item(QStringLiteral("test-field"))->hasActiveFocus());
    QTest::keyClick(&view.window, Qt::Key_Escape);
    // One Escape closes one page. If the key also passed from the field to the page below, the
    // count would be 0 here.
    QCOMPARE(nav->modalCount(), 1);
    QTRY_VERIFY(upper.isReady());
    QVERIFY(!QCoro::waitFor(std::move(upper)).isValid());
    QTest::keyClick(&view.window, Qt::Key_Escape);
    QCOMPARE(nav->modalCount(), 0);
    QTRY_VERIFY(lower.isReady());
    // The focus comes back to the original field after two nested pages as well, not just after
    // one.
    QVERIFY(below->hasActiveFocus());
    nav->resetForTesting();
}

void TestSharedViews::modalBarrierTakesThePagesOpacity() {
    Navigator* nav = Navigator::instance();
    nav->resetForTesting();
    QuickView view;
    QVERIFY(view.load("import QtQuick\nimport Quolva.Ui\nItem { ModalHost {} }"));
    // Gives -1 when there is no barrier, so a missing one fails the comparison as -100 and is not
    // mistaken for a fully transparent one.
    const auto barrierAlpha = [&] {
        QQuickItem* barrier = view.item("modal-barrier");
        return barrier ? barrier->property("color").value<QColor>().alphaF() : -1.0;
    };

    // A page without its own opacity gets the 35 % barrier.
    nav->openMessagePage(QStringLiteral("t"), QStringLiteral("b"));
    // Compared in whole per cent, because a colour stores its opacity rounded.
    QCOMPARE(qRound(barrierAlpha() * 100), 35);
    nav->pop();
    // The old barrier has to be gone before the next page opens, or the lookup by name could
    // return the one that is still leaving.
    QTRY_VERIFY(!view.item("modal-barrier"));

    // A page's own barrierOpacity is used, and followed when it changes.
    QTemporaryDir dir;
    const QString page = test::writeTestFile(
        dir, QStringLiteral("DimmedPage.qml"),
        "import QtQuick\nItem { objectName: \"dimmed-page\"; property real barrierOpacity: 0.45 }");
    nav->openModal(QUrl::fromLocalFile(page));
    QCOMPARE(qRound(barrierAlpha() * 100), 45);
    QQuickItem* dimmed = view.item("dimmed-page");
    QVERIFY(dimmed);
    // Changed on the open page, so the barrier must be bound to the property and not just copy it
    // on opening.
    dimmed->setProperty("barrierOpacity", 0.6);
    QCOMPARE(qRound(barrierAlpha() * 100), 60);
    nav->resetForTesting();
}

// The root view's page stack: a page slides in over 250 ms, and the stack takes no
// press meanwhile; a covered page is hidden and kept, a replaced or popped
// one destroyed once it has moved; an operation during a move ends that move first.
void TestSharedViews::pageStackMovesPagesInAndOut() {
    Navigator* nav = Navigator::instance();
    nav->resetForTesting();
    QuickView view;
    QVERIFY(view.loadAppRoot());
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));
    QQuickItem* stack = view.item(QStringLiteral("navigator"));
    QVERIFY(stack);
    QTemporaryDir dir;
    const QUrl pageUrl = QUrl::fromLocalFile(
        test::writeTestFile(dir, QStringLiteral("CountingPage.qml"),
                            "import QtQuick\nRectangle { property int presses: 0; color: \"white\"\n"
                            "    MouseArea { anchors.fill: parent; onPressed: parent.presses++ } }"));
    // QPointers let the checks tell a page that is hidden but kept, not null and not visible, from
    // one that was destroyed, null.
    QHash<QString, QPointer<QQuickItem>> pages;
    // Holds the task of each opened page for the length of the test. It is a std::vector because
    // the tasks can be moved but not copied, which QList does not allow.
    std::vector<QCoro::Task<QVariant>> closings;
    // The name is passed as the page's objectName and looked up straight after openPage, so the
    // page has to exist by the time that call returns, before its move has ended.
    const auto open = [&](const QString& name, Navigator::StackOp op) {
        closings.push_back(nav->openPage(pageUrl, {{QStringLiteral("objectName"), name}}, op));
        pages.insert(name, view.item(name));
    };
    const auto busy = [&] { return stack->property("busy").toBool(); };
    const auto pressCentre = [&] {
        QTest::mousePress(&view.window, Qt::LeftButton, Qt::NoModifier, QPoint(210, 380));
        QTest::mouseRelease(&view.window, Qt::LeftButton, Qt::NoModifier, QPoint(210, 380));
    };
    const auto presses = [&](const QString& name) { return pages.value(name)->property("presses").toInt(); };

    // The first page, in the stack's size.
    open(QStringLiteral("a"), Navigator::StackOp::push);
    QVERIFY(pages.value("a"));
    // The first page moves in as well, although there is none below it to cover.
    QVERIFY(busy());
    QTRY_VERIFY(!busy());
    QCOMPARE(pages.value("a")->x(), 0.0);
    QCOMPARE(pages.value("a")->size(), stack->size());

    // A push: the depth at once, the presses held back while it moves.
    open(QStringLiteral("b"), Navigator::StackOp::push);
    QCOMPARE(nav->depth(), 2);
    QVERIFY(busy());
    pressCentre();
    QTRY_VERIFY(!busy());
    // Summed over both pages, so it does not matter which of them was under the pointer. It is
    // read after the move, so a press that was only delayed would count too.
    QCOMPARE(presses("a") + presses("b"), 0);
    QCOMPARE(pages.value("b")->x(), 0.0);
    QVERIFY(pages.value("a") && !pages.value("a")->isVisible());
    pressCentre();
    // The same press at the same point now arrives, which proves that the earlier one was held
    // back by the move and did not simply miss the page.
    QCOMPARE(presses("b"), 1);

    // A pop shows the page below at once; the popped page goes once it is out.
    QVERIFY(nav->pop());
    QCOMPARE(nav->depth(), 1);
    QVERIFY(pages.value("a")->isVisible());
    QVERIFY(busy());
    // Waiting for b to be destroyed is also waiting for the move to end, so the stack must be idle
    // on the next line without a further wait.
    QTRY_VERIFY(!pages.value("b"));
    QVERIFY(!busy());
    QCOMPARE(pages.value("a")->x(), 0.0);

    // A replace: the old page stays until the new one stands, then goes.
    open(QStringLiteral("c"), Navigator::StackOp::replace);
    // A replace puts c in the place of a, so the depth stays at 1 even while both pages exist.
    QCOMPARE(nav->depth(), 1);
    // 50 ms is well inside the 250 ms move, when the old page must still be there to be seen
    // behind the new one.
    QTest::qWait(50);
    QVERIFY(pages.value("a"));
    QTRY_VERIFY(!pages.value("a"));
    QCOMPARE(nav->topPage(), pages.value("c").data());

    // A push during a move ends that move where it would have ended.
    open(QStringLiteral("d"), Navigator::StackOp::push);
    // Opened with no wait after d, so d is still moving. Its move must be finished at once: d
    // stands at 0, and c, which it covers, is hidden. The depth counts c, d and e.
    open(QStringLiteral("e"), Navigator::StackOp::push);
    QCOMPARE(nav->depth(), 3);
    QCOMPARE(pages.value("d")->x(), 0.0);
    QVERIFY(!pages.value("c")->isVisible());
    QTRY_VERIFY(!busy());
    QVERIFY(!pages.value("d")->isVisible());

    // The whole stack replaced: one page left, every old page destroyed.
    open(QStringLiteral("f"), Navigator::StackOp::clearStack);
    QCOMPARE(nav->depth(), 1);
    QTRY_VERIFY(!pages.value("c") && !pages.value("d") && !pages.value("e"));
    QTRY_VERIFY(!busy());
    QVERIFY(pages.value("f")->isVisible());

    // Pages follow the stack's size.
    view.root->setSize(QSizeF(380, 600));
    QTRY_COMPARE(pages.value("f")->size(), QSizeF(380, 600));
    nav->resetForTesting();
}

// A hidden shadow makes no picture (a hidden one under a very tall card cost seconds),
// and makes it once it is shown.
void TestSharedViews::hiddenShadowsMakeNoPicture() {
    QuickView view;
    QQuickItem* root = view.load(R"(
        import QtQuick
        import Quolva.Ui
        Rectangle {
            color: "white"
            Rectangle {
                x: 40; y: 40; width: 200; height: 80
                Shadows {
                    objectName: "test-shadows"
                    visible: false
                    shadows: [{ color: Qt.rgba(0, 0, 0, 0.5), dx: 0, dy: 12, blur: 24, spread: 0 }]
                }
            }
        })");
    QVERIFY(root);
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));
    // Grabbing renders a frame, so a shadow that took part in drawing would have made its picture
    // by now. The count is not tied to one view, so 0 also relies on earlier windows having
    // released theirs.
    view.window.grabWindow();
    QCOMPARE(BoxShadow::sharedTextureCount(), 0);
    view.item(QStringLiteral("test-shadows"))->setVisible(true);
    view.window.grabWindow();
    // The item, its size and its shadow list are unchanged; becoming visible is enough to make the
    // one picture.
    QTRY_COMPARE(BoxShadow::sharedTextureCount(), 1);
}

void TestSharedViews::shadowsOfOneLookShareOnePicture() {
    {
        // The view lives in this inner block so that it is destroyed before the last check.
        QuickView view;
        QQuickItem* root = view.load(R"(
            import QtQuick
            import Quolva.Ui
            Rectangle {
                color: "white"
                Repeater {
                    model: 3
                    Rectangle {
                        required property int index
                        x: 40; y: 40 + index * 160
                        width: index < 2 ? 200 : 260; height: 80; radius: 16
                        color: "white"
                        Shadows {
                            shadows: [{ color: Qt.rgba(0, 0, 0, 0.5), dx: 0, dy: 12, blur: 24, spread: 0 }]
                            radius: 16
                        }
                    }
                }
            })");
        QVERIFY(root);
        QVERIFY(QTest::qWaitForWindowExposed(&view.window));
        // The positions below are logical coordinates used as pixels of the picture, which holds
        // at a device pixel ratio of 1.
        const QImage picture = view.window.grabWindow();
        // Two cards of one size and one of another.
        QCOMPARE(BoxShadow::sharedTextureCount(), 2);
        for (int card = 0; card < 3; ++card) {
            // The cards start at y 40, 200 and 360. The column x 140 crosses all of them, as they
            // begin at 40 and are at least 200 wide.
            const int top = 40 + card * 160;
            // Below each card its shadow, deeper than above it (dy 12); the card itself white.
            const int below = qGray(picture.pixel(140, top + 80 + 8));
            // The shadow is moved down by 12, so 8 pixels below the card is still 4 inside its
            // shape, while 8 above the card is already 20 outside it. That is why the lower sample
            // has to be darker.
            const int above = qGray(picture.pixel(140, top - 8));
            QVERIFY2(below < 235, qPrintable(QString::number(below)));
            QVERIFY2(below < above, qPrintable(QStringLiteral("%1 %2").arg(below).arg(above)));
            // Shadows is a child of the card, and children normally draw over their parent; pure
            // white in the middle shows that it draws behind.
            QCOMPARE(qGray(picture.pixel(140, top + 40)), 255);
        }
        // Nothing beyond the blur.
        QCOMPARE(qGray(picture.pixel(410, 80)), 255);
    }
    // The pictures go with the window.
    QTRY_COMPARE(BoxShadow::sharedTextureCount(), 0);
}

// Supplies main() with a GUI application. The class with Q_OBJECT is defined in this source file,
// so the generated moc code has to be included below it.
QTEST_MAIN(TestSharedViews)
#include "tst_shared_views.moc"
