// The UI foundation's logic without a window: colour science and themes, the
// refresh button's phases, the tick ruler, toasts, the web page's route rules,
// the start decision and the router.

#include "Contrast.h"
#include "FirstRun.h"
#include "Hct.h"
#include "Navigator.h"
#include "RefreshActionController.h"
#include "ScreenContext.h"
#include "Theme.h"
#include "TickRuler.h"
#include "ToastService.h"
#include "WebPageRoute.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QJSEngine>
#include <QSignalSpy>
#include <QTest>

using namespace quolva;
using namespace quolva::color;

// Checks the UI logic against fixed expected values, without showing a window. Qt Test runs the
// private slots in the order they are declared; a slot ending in _data fills a table, and the slot
// with the same name then runs once per row, reading it through QFETCH. Theme, ToastService and
// Navigator are reached through instance() and keep their state from one test to the next, so the
// tests that change them put them back: light theme, no toast, router reset. Toast serials are
// compared with a value read at the start of the test for the same reason.
class TestUiLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hctOfKnownColours_data();
    void hctOfKnownColours();
    void seedHueAndChroma();
    void solverKeepsToneAndFindsGamutEdge_data();
    void solverKeepsToneAndFindsGamutEdge();
    void themesCarryTheBrandOverrides();
    void paletteSidesAndShadows();
    void themeTextPairsAreLegible_data();
    void themeTextPairsAreLegible();
    void legibleFormKeepsTheHue_data();
    void legibleFormKeepsTheHue();
    void refreshPhaseTable_data();
    void refreshPhaseTable();
    void refreshReturnsToIdleAndRestartCancelsTimer();
    void tickRulerOnWidth100();
    void tickRulerEdgeWidths();
    void tickRulerKeepsItsStrokesInside_data();
    void tickRulerKeepsItsStrokesInside();
    void tickRulerColoursByTheme();
    void toastsReplaceEachOtherAndVanish();
    void toastLineLimits_data();
    void toastLineLimits();
    void screenContextFallsSilentOnceItsScreenHasGone();
    void webPageRouteArguments_data();
    void webPageRouteArguments();
    void startRouteDecision_data();
    void startRouteDecision();
    void languageChoiceLocale_data();
    void languageChoiceLocale();
    void routerNotFoundAndBeforeCreation();

private:
    // The JS values and functions made in webPageRouteArguments belong to this engine, so it has
    // to outlive them; as a member it lasts for the whole run.
    QJSEngine m_js;
};

// A negative hue marks a row without exact hue and chroma. The test then checks the tone and only
// puts an upper limit on the chroma.
void TestUiLogic::hctOfKnownColours_data() {
    QTest::addColumn<uint>("argb");
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<double>("tone");
    // Values of the CAM16 model under the standard viewing conditions, and CIE L*.
    QTest::newRow("red") << 0xffff0000u << 27.408 << 113.357 << 53.233;
    QTest::newRow("green") << 0xff00ff00u << 142.139 << 108.410 << 87.737;
    QTest::newRow("blue") << 0xff0000ffu << 282.788 << 87.230 << 32.302;
    // White's chroma is 2.869 rather than 0, so its hue is still defined and can be compared like
    // that of the strong colours.
    QTest::newRow("white") << 0xffffffffu << 209.492 << 2.869 << 100.0;
    QTest::newRow("mid grey") << 0xff777777u << -1.0 << -1.0 << 50.034;
}

void TestUiLogic::hctOfKnownColours() {
    QFETCH(uint, argb);
    QFETCH(double, hue);
    QFETCH(double, chroma);
    QFETCH(double, tone);
    const Hct hct = Hct::fromArgb(argb);
    QVERIFY2(std::abs(hct.tone() - tone) < 0.05, qPrintable(QString::number(hct.tone())));
    if (hue >= 0) {
        QVERIFY2(std::abs(hct.hue() - hue) < 0.05, qPrintable(QString::number(hct.hue())));
        QVERIFY2(std::abs(hct.chroma() - chroma) < 0.05, qPrintable(QString::number(hct.chroma())));
    } else {
        QVERIFY(hct.chroma() < 3.0); // greys keep a trace of chroma under D65 adaptation
    }
    // Black is the lower end of the tone scale. QCOMPARE's tolerance for doubles is relative and
    // shrinks to nothing at zero, so the tone has to be exactly 0.
    QCOMPARE(Hct::fromArgb(0xff000000).tone(), 0.0);
}

void TestUiLogic::seedHueAndChroma() {
    const Hct seed = Hct::fromArgb(kBrandSeed);
    // A saturated crimson: a red hue short of pure red's, high chroma, mid tone.
    QVERIFY2(std::abs(seed.hue() - 18.970) < 0.05, qPrintable(QString::number(seed.hue(), 'f', 3)));
    QVERIFY2(std::abs(seed.chroma() - 91.025) < 0.05, qPrintable(QString::number(seed.chroma(), 'f', 3)));
    QVERIFY2(std::abs(seed.tone() - 45.507) < 0.05, qPrintable(QString::number(seed.tone(), 'f', 3)));
    // The primary palette keeps the seed's own chroma (above 48) and hue.
    const CorePalette core = CorePalette::of(kBrandSeed);
    QCOMPARE(core.primary.chroma(), seed.chroma());
    // Tones 100 and 0 are the ends of the scale, so whatever the hue and chroma they must give
    // exact opaque white and black. The tones between are rounded to 8-bit channels, which is why
    // the loop below allows 0.6.
    QCOMPARE(core.primary.tone(100), QRgb(0xffffffff));
    QCOMPARE(core.primary.tone(0), QRgb(0xff000000));
    for (int tone : {10, 40, 80, 90})
        QVERIFY(std::abs(lstarFromArgb(core.primary.tone(tone)) - tone) < 0.6);
}

void TestUiLogic::solverKeepsToneAndFindsGamutEdge_data() {
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<double>("tone");
    QTest::addColumn<uint>("expected"); // 0: only tone and hue are checked
    // This row and the next feed in the hue, chroma and tone that hctOfKnownColours_data lists for
    // red and blue, so the solver has to undo Hct::fromArgb.
    QTest::newRow("pure red back") << 27.408 << 113.357 << 53.233 << 0xffff0000u;
    QTest::newRow("pure blue back") << 282.788 << 87.230 << 32.302 << 0xff0000ffu;
    // Zero can stand for "no expected colour" because the real expectations carry an alpha of ff
    // and so are never 0.
    QTest::newRow("seed primary 40") << 18.97 << 91.0 << 40.0 << 0u;
    // No sRGB colour reaches chroma 200 at this hue and tone. The solver has to give up chroma and
    // still hold the other two.
    QTest::newRow("beyond gamut") << 120.0 << 200.0 << 60.0 << 0u;
    // A chroma of 4 is under the test's limit of 10, so this row's hue may be up to 15 degrees off
    // instead of 2.
    QTest::newRow("low chroma") << 250.0 << 4.0 << 95.0 << 0u;
}

// Solves for a colour, then converts it back with Hct::fromArgb and compares the result with what
// was asked for. A solver and a converter that disagree fail here even where no colour is
// expected.
void TestUiLogic::solverKeepsToneAndFindsGamutEdge() {
    QFETCH(double, hue);
    QFETCH(double, chroma);
    QFETCH(double, tone);
    QFETCH(uint, expected);
    const QRgb solved = solveHct(hue, chroma, tone);
    const Hct back = Hct::fromArgb(solved);
    QVERIFY2(std::abs(back.tone() - tone) < 0.5, qPrintable(QString::number(back.tone())));
    // 8-bit channels blur the hue of faint colours.
    QVERIFY2(std::abs(back.hue() - hue) < (chroma < 10 ? 15.0 : 2.0),
             qPrintable(QString::number(back.hue())));
    // The limit is one-sided: at the edge of the gamut the chroma may come out far lower than
    // asked, but rounding may add no more than 1.
    QVERIFY(back.chroma() <= chroma + 1.0);
    if (expected) {
        // One step per channel is allowed for rounding, so ff0000 may come back as fe0100. Alpha
        // is not compared.
        QVERIFY(std::abs(qRed(solved) - qRed(expected)) <= 1);
        QVERIFY(std::abs(qGreen(solved) - qGreen(expected)) <= 1);
        QVERIFY(std::abs(qBlue(solved) - qBlue(expected)) <= 1);
    }
}

void TestUiLogic::themesCarryTheBrandOverrides() {
    const ColorScheme light = buildScheme(false);
    const ColorScheme dark = buildScheme(true);
    QCOMPARE(light.primary, QRgb(0xffd41835));
    QCOMPARE(dark.primary, QRgb(0xffec5168));
    // The error role has to equal the primary in both themes, so changing one brand red without
    // the other fails here.
    QCOMPARE(light.error, light.primary);
    QCOMPARE(dark.error, dark.primary);
    QCOMPARE(light.outline, QRgb(0xffdee2e8));
    QCOMPARE(dark.outline, QRgb(0xff232e45));
    QCOMPARE(light.onSurfaceVariant, QRgb(0xff5e697d));
    QCOMPARE(dark.onSurface, QRgb(0xfff2f4f7));
    QCOMPARE(light.secondary, QRgb(0xff12a15e));
    QCOMPARE(dark.onError, QRgb(0xffffffff));
    QCOMPARE(dark.tertiary, QRgb(0xffd41835));
    QCOMPARE(light.background, QRgb(0xfff9fafb));
    QCOMPARE(dark.background, QRgb(0xff101828));
    // Roles without an override come from the seed's tonal palettes.
    const ColorScheme seedLight = schemeFromSeed(kBrandSeed, false);
    // Equality with the plain seed scheme shows that primaryContainer is not overridden. The next
    // two checks then pin the seed scheme's own tones: 90 for the light container and 80 for the
    // dark primary, the latter taken before the brand override replaces it.
    QCOMPARE(light.primaryContainer, seedLight.primaryContainer);
    QVERIFY(std::abs(lstarFromArgb(seedLight.primaryContainer) - 90.0) < 0.6);
    QVERIFY(std::abs(lstarFromArgb(schemeFromSeed(kBrandSeed, true).primary) - 80.0) < 0.6);
    QCOMPARE(int(textTheme().size()), 15);
}

// The rows come from themeTextPairs itself, each with its own minimum, so a pair added there is
// tested in its theme without a change here.
void TestUiLogic::themeTextPairsAreLegible_data() {
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("ground");
    QTest::addColumn<double>("minimum");
    for (const bool dark : {false, true}) {
        for (const ContrastPair& pair : themeTextPairs(dark))
            QTest::addRow("%s: %s", dark ? "dark" : "light", pair.name)
                << pair.text << pair.ground << pair.minimum;
    }
}

void TestUiLogic::themeTextPairsAreLegible() {
    QFETCH(QColor, text);
    QFETCH(QColor, ground);
    QFETCH(double, minimum);
    const double ratio = contrastRatio(text, ground);
    // The failure text prints the text colour with its alpha, since a see-through colour gives a
    // different ratio from the same colour drawn opaque.
    QVERIFY2(ratio >= minimum, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                              .arg(text.name(QColor::HexArgb), ground.name())
                                              .arg(ratio, 0, 'f', 2)));
}

// The before column also picks the path through the test: a ratio that already reaches
// kBodyTextContrast must leave the colour untouched, and the darker column is then not read.
void TestUiLogic::legibleFormKeepsTheHue_data() {
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("ground");
    QTest::addColumn<double>("before"); // the ratio as given, to two places
    QTest::addColumn<bool>("darker");
    QTest::newRow("green latency on white") << QColor(0x12a15e) << QColor(Qt::white) << 3.34 << true;
    QTest::newRow("amber latency on white") << QColor(0xd98e0b) << QColor(Qt::white) << 2.68 << true;
    QTest::newRow("hint on white") << QColor(0x98a2b3) << QColor(Qt::white) << 2.58 << true;
    // On a dark ground contrast grows by lightening the text, so this row expects the tone to rise
    // where the rows on white expect it to fall.
    QTest::newRow("brand red on the dark card") << QColor(0xd41835) << QColor(0x162137) << 3.05 << false;
    QTest::newRow("black on white stays") << QColor(Qt::black) << QColor(Qt::white) << 21.0 << false;
}

void TestUiLogic::legibleFormKeepsTheHue() {
    QFETCH(QColor, text);
    QFETCH(QColor, ground);
    QFETCH(double, before);
    QFETCH(bool, darker);
    // Both ratios are compared as whole hundredths, so 3.34 in the table stands for 334 and
    // matches any ratio that rounds to it. This confirms the starting point before readableOn is
    // judged.
    QCOMPARE(qRound(contrastRatio(text, ground) * 100), qRound(before * 100));
    const QColor legible = readableOn(text, ground, kBodyTextContrast);
    QVERIFY(contrastRatio(legible, ground) >= kBodyTextContrast);
    if (before >= kBodyTextContrast) {
        QCOMPARE(legible, text);
        return;
    }
    // Only the tone moves, and no further than needed.
    const Hct from = Hct::fromArgb(text.rgba());
    // Going through Hct separates the tone, which has to move in the direction the row gives, from
    // the hue, which may drift by less than 2 degrees. The last check stops an overshoot: a jump
    // straight to black would pass the minimum but exceed it by more than 0.3.
    const Hct to = Hct::fromArgb(legible.rgba());
    QVERIFY(std::abs(to.hue() - from.hue()) < 2.0);
    QCOMPARE(to.tone() < from.tone(), darker);
    QVERIFY(contrastRatio(legible, ground) < kBodyTextContrast + 0.3);
}

void TestUiLogic::paletteSidesAndShadows() {
    Theme* theme = Theme::instance();
    // The theme is set to light before the spy is attached, so the spy counts only the switch to
    // dark, whatever theme an earlier test left behind.
    theme->setDark(false);
    QSignalSpy spy(theme, &Theme::darkChanged);
    QCOMPARE(theme->palette()->text, QColor(0x111827));
    theme->setDark(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(theme->palette()->text, QColor(0xf2f4f7));
    QCOMPARE(theme->palette()->card, QColor(0x162137));
    // paletteFor gives the light side while the dark theme is active, so it must not depend on the
    // current setting.
    QCOMPARE(theme->paletteFor(false)->card, QColor(Qt::white));
    // The tolerance is tighter than an 8-bit alpha allows: 0.10 lies between 25/255 = 0.098 and
    // 26/255 = 0.102, and both would fail.
    QVERIFY(std::abs(theme->palette()->redTint.alphaF() - 0.10) < 0.001);
    // rgb() leaves out the alpha, so only the hue of the tint is fixed here and not its strength.
    QCOMPARE(theme->palette()->refreshTint.rgb(), QColor(0xec5168).rgb());
    theme->setDark(false);

    const auto card = cardShadows(true);
    QCOMPARE(int(card.size()), 1);
    QVERIFY(std::abs(card[0].color.alphaF() - 0.32) < 0.001);
    QCOMPARE(card[0].dy, 12.0);
    QCOMPARE(card[0].blur, 24.0);
    QVERIFY(std::abs(brandCardShadows(false)[0].color.alphaF() - 0.05) < 0.001);
    QCOMPARE(brandCardShadows(false)[0].blur, 16.0);
}

// Each row is a list of events played in order on a new controller. The word after "finish:" is
// the result handed to finish(); "press:ignored" is a press that has to be refused.
void TestUiLogic::refreshPhaseTable_data() {
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<bool>("timerPending");
    QTest::newRow("starts idle") << QStringList{} << "idle" << false;
    QTest::newRow("press") << QStringList{"press"} << "busy" << false;
    QTest::newRow("press while busy is ignored") << QStringList{"press", "press:ignored"} << "busy" << false;
    // An empty result and a null one both mean there is no outcome to show: the phase goes
    // straight back to idle and no return timer is started.
    QTest::newRow("nothing") << QStringList{"press", "finish:nothing"} << "idle" << false;
    QTest::newRow("null") << QStringList{"press", "finish:null"} << "idle" << false;
    QTest::newRow("true") << QStringList{"press", "finish:true"} << "success" << true;
    QTest::newRow("false") << QStringList{"press", "finish:false"} << "failure" << true;
    QTest::newRow("threw") << QStringList{"press", "fail"} << "failure" << true;
    QTest::newRow("press from success") << QStringList{"press", "finish:true", "press"} << "busy" << false;
    QTest::newRow("press from failure") << QStringList{"press", "finish:false", "press"} << "busy" << false;
    QTest::newRow("finish when not busy is dropped") << QStringList{"finish:true"} << "idle" << false;
}

// Plays the row's events, then checks phase, timer and feedback. The expected number of success
// signals is the count of "finish:true", less one if the row opens with it, because that finish
// meets an idle controller. So press, finish:true, press expects 1, and a lone finish:true expects
// 0. For the empty row events.value(0) gives an empty string instead of reading out of range.
void TestUiLogic::refreshPhaseTable() {
    QFETCH(QStringList, events);
    QFETCH(QString, phase);
    QFETCH(bool, timerPending);
    RefreshActionController controller;
    QSignalSpy success(&controller, &RefreshActionController::successFeedback);
    for (const QString& event : events) {
        if (event == "press")
            QVERIFY(controller.press());
        else if (event == "press:ignored")
            QVERIFY(!controller.press());
        else if (event == "finish:nothing")
            controller.finish(QVariant());
        else if (event == "finish:null")
            controller.finish(QVariant::fromValue(nullptr));
        else if (event == "finish:true")
            controller.finish(true);
        else if (event == "finish:false")
            controller.finish(false);
        else if (event == "fail")
            controller.fail();
    }
    // The phase is turned into its enumerator's name, so the words in the phase column have to
    // match the enumerators exactly.
    const auto name =
        QMetaEnum::fromType<RefreshActionController::Phase>().valueToKey(int(controller.phase()));
    QCOMPARE(QString::fromLatin1(name), phase);
    // No event loop runs between the events and this check, so a timer that was started cannot
    // have fired yet.
    QCOMPARE(controller.returnTimerActive(), timerPending);
    // Only a finish that ends a busy run gives the success feedback.
    QCOMPARE(success.count(), int(events.count("finish:true")) - (events.value(0) == "finish:true" ? 1 : 0));
}

void TestUiLogic::refreshReturnsToIdleAndRestartCancelsTimer() {
    RefreshActionController controller;
    controller.press();
    controller.finish(true);
    QElapsedTimer elapsed;
    elapsed.start();
    // The wait keeps processing events, without which the return timer could never fire. The check
    // after it sets the lower bound, with 50 ms allowed for a timer that fires a little early.
    QTRY_COMPARE_WITH_TIMEOUT(controller.phase(), RefreshActionController::Phase::idle, 2500);
    QVERIFY(elapsed.elapsed() >= RefreshActionController::kReturnToIdleMs - 50);

    // A press during success starts a new run; the earlier timer no longer fires.
    controller.press();
    controller.finish(true);
    // The press comes 800 ms after the finish and the last check 1200 ms later, 2000 ms after the
    // finish in all. A timer left over from the first run that expires within that time would show
    // as a fall from busy to idle.
    QTest::qWait(800);
    QVERIFY(controller.press());
    QTest::qWait(1200);
    QCOMPARE(controller.phase(), RefreshActionController::Phase::busy);
}

void TestUiLogic::tickRulerOnWidth100() {
    // Twelve gaps of 8 cover 96 of the 100 units, and the remaining 4 are split between the ends,
    // which puts the first tick at 2 and the last at 98.
    const auto ticks = rulerTicks(100.0);
    QCOMPARE(int(ticks.size()), 13); // n = floor(100 / 8) = 12
    QCOMPARE(ticks.front().x, 2.0);
    QCOMPARE(ticks.back().x, 98.0);
    for (int j = 0; j < 13; ++j) {
        QCOMPARE(ticks[j].x, 2.0 + 8.0 * j);
        // Every fifth tick counted from the left is major, so the pattern starts at the first tick
        // and is not mirrored at the right end.
        QCOMPARE(ticks[j].major, j == 0 || j == 5 || j == 10);
    }
    QCOMPARE(TickRulerPainter::kMajorAlpha, 140);
    QCOMPARE(TickRulerPainter::kMinorAlpha, 66);
}

void TestUiLogic::tickRulerEdgeWidths() {
    // Below one spacing there are no gaps but still one tick, set in the middle: 0 / 2 = 0 for an
    // empty strip and 7.9 / 2 = 3.95 below.
    QCOMPARE(int(rulerTicks(0).size()), 1);
    QCOMPARE(rulerTicks(0).front().x, 0.0);
    QCOMPARE(int(rulerTicks(7.9).size()), 1);
    QCOMPARE(rulerTicks(7.9).front().x, 3.95);
    QCOMPARE(int(rulerTicks(-5).size()), 0);
    // NaN needs its own case because every ordered comparison with it is false, so a plain test
    // for a negative width would let it through.
    QCOMPARE(int(rulerTicks(std::nan("")).size()), 0);
}

// With the painter's stroke every tick lies wholly inside the strip and the row stays
// centred; where the width leaves room for the stroke the ticks are the plain ones.
void TestUiLogic::tickRulerKeepsItsStrokesInside_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("count");
    // Without a stroke 640 would hold 81 ticks, the outer two centred on 0 and 640 with half of
    // each stroke outside. With 80 ticks the 79 gaps cover 632 and leave 4 at each end.
    QTest::newRow("a multiple of 8 loses its last tick") << 640.0 << 80;
    // 81 ticks would leave a margin of only 0.5 at each end, less than half the stroke. Dropping
    // one leaves (641 - 632) / 2 = 4.5.
    QTest::newRow("one past a multiple of 8") << 641.0 << 80;
    QTest::newRow("room for the stroke: as without it") << 100.0 << 13;
    // Given a stroke that does not fit, the ruler is empty, whereas without one a strip this
    // narrow still gets its single centred tick.
    QTest::newRow("narrower than the stroke") << 1.0 << 0;
}
void TestUiLogic::tickRulerKeepsItsStrokesInside() {
    QFETCH(double, width);
    QFETCH(int, count);
    const double stroke = TickRulerPainter::kStroke;
    const auto ticks = rulerTicks(width, TickRulerPainter::kSpacing, stroke);
    QCOMPARE(int(ticks.size()), count);
    // Returning here matters because front() and back() may not be called on an empty vector.
    if (ticks.empty())
        return;
    QVERIFY(ticks.front().x - stroke / 2 >= 0);
    QVERIFY(ticks.back().x + stroke / 2 <= width);
    // Equal margins mean the outer positions add up to the width, as 4 + 636 = 640.
    QCOMPARE(ticks.front().x + ticks.back().x, width);
    if (width == 100.0) {
        const auto plain = rulerTicks(width);
        for (size_t j = 0; j < ticks.size(); ++j)
            QCOMPARE(ticks[j].x, plain[j].x);
    }
}

// Light: the brand red at 55 % and 26 %. Dark: the same hue, opaque, the minor
// ticks at least 3:1 on the navy page and the major ones plainly stronger.
void TestUiLogic::tickRulerColoursByTheme() {
    const RulerColours light = rulerTickColours(false);
    // The alphas are the same 140 and 66 that tickRulerOnWidth100 expects of the painter's
    // constants, so the two places have to change together.
    QCOMPARE(light.major, QColor::fromRgb(0xd4, 0x18, 0x35, 140));
    QCOMPARE(light.minor, QColor::fromRgb(0xd4, 0x18, 0x35, 66));

    const RulerColours dark = rulerTickColours(true);
    const QColor page(0x101828);
    const double brandHue = Hct::fromArgb(0xffd41835).hue();
    for (const QColor& tick : {dark.major, dark.minor}) {
        // The dark ticks have to be opaque, which also means the ratios below hold for the colours
        // as drawn on the page.
        QCOMPARE(tick.alpha(), 255);
        QVERIFY2(std::abs(Hct::fromArgb(tick.rgba()).hue() - brandHue) < 1.0, qPrintable(tick.name()));
    }
    QVERIFY(contrastRatio(dark.minor, page) >= kGraphicContrast);
    QVERIFY(contrastRatio(dark.major, page) >= contrastRatio(dark.minor, page) + 1.0);
}

void TestUiLogic::toastsReplaceEachOtherAndVanish() {
    ToastService* toasts = ToastService::instance();
    toasts->dismissAll();
    // The serial goes up by one for each toast and is not reset between tests, so only its growth
    // from here can be checked.
    const int before = toasts->serial();
    showToast(ToastType::err, QStringLiteral("first"));
    QVERIFY(toasts->isVisible());
    // Half of the first toast's 3 s pass before the second replaces it. If the first one's timer
    // were kept, it would end the second toast after about 1.5 s.
    QTest::qWait(1500);
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    showToast(ToastType::success, QStringLiteral("second"));
    QCOMPARE(toasts->serial(), before + 2);
    QCOMPARE(toasts->text(), QStringLiteral("second"));
    QCOMPARE(toasts->typeIndex(), int(ToastType::success));
    // The second toast lives its own 3 s, not what was left of the first one's.
    // Measured from its own start, so a loaded machine's late timers don't matter.
    QTest::qWait(2000);
    if (sinceSecond.elapsed() < 2800)
        QVERIFY(toasts->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!toasts->isVisible(), 4000);
    // A coarse 3 s timer may fire up to 5 % early; what remained of the first toast's
    // time would have ended it near 1.5 s.
    QVERIFY(sinceSecond.elapsed() >= 2800);

    // A duration given by the caller replaces the usual 3 s: at 3.5 s a toast with the default
    // time would already have gone.
    showToast(ToastType::info, QStringLiteral("long"), 5000);
    QTest::qWait(3500);
    QVERIFY(toasts->isVisible());
    toasts->dismissAll();
}

void TestUiLogic::screenContextFallsSilentOnceItsScreenHasGone() {
    ToastService* toasts = ToastService::instance();
    toasts->dismissAll();
    // The screen is a bare QObject held by a raw pointer, because the test has to delete it
    // halfway while the context lives on.
    auto* screen = new QObject;
    bool shown = true;
    int refreshed = 0;
    const ScreenContextPtr context = screenContextOf(
        screen, [&shown] { return shown; }, [&refreshed] { ++refreshed; });

    const int before = toasts->serial();
    context->showToast(ToastType::success, QStringLiteral("shown"));
    context->markRefreshedNow();
    QVERIFY(isMounted(context));
    QCOMPARE(toasts->serial(), before + 1);
    QCOMPARE(toasts->typeIndex(), int(ToastType::success));
    QCOMPARE(refreshed, 1);

    // Hidden by its own check, then gone altogether: no toast, no stamp, and the
    // checks are no longer asked once the object is deleted.
    shown = false;
    context->showToast(ToastType::err, QStringLiteral("hidden"));
    context->markRefreshedNow();
    QVERIFY(!context->mounted());
    // The screen's own check says "shown" again before the delete, so from here only the deletion
    // can be what silences the context.
    shown = true;
    delete screen;
    context->showToast(ToastType::err, QStringLiteral("gone"));
    context->markRefreshedNow();
    QVERIFY(!context->mounted());
    // Still one toast and one stamp, both from the first round: neither the hidden nor the deleted
    // screen let anything through.
    QCOMPARE(toasts->serial(), before + 1);
    QCOMPARE(refreshed, 1);
    // The free function also accepts a null context and reports it as not mounted, so callers need
    // no null check of their own.
    QVERIFY(!isMounted(ScreenContextPtr()));
    toasts->dismissAll();
}

// A maxLines of 0 means that no limit was given, and the type then decides: 3 lines for an error
// and 1 for the others. A limit that is given wins even over the error's, as "err given 1" shows.
void TestUiLogic::toastLineLimits_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("shownType");
    QTest::newRow("err") << 0 << 0 << 3 << 0;
    QTest::newRow("info") << 1 << 0 << 1 << 1;
    QTest::newRow("success") << 2 << 0 << 1 << 2;
    QTest::newRow("given") << 1 << 4 << 4 << 1;
    QTest::newRow("err given 1") << 0 << 1 << 1 << 0;
    QTest::newRow("unknown index looks like info") << 7 << 0 << 1 << 1;
    QTest::newRow("negative index looks like info") << -1 << 0 << 1 << 1;
}

void TestUiLogic::toastLineLimits() {
    QFETCH(int, type);
    QFETCH(int, maxLines);
    QFETCH(int, lines);
    QFETCH(int, shownType);
    // The type goes in as a bare number, so show() has to cope with values that are no ToastType;
    // typeIndex() must then report info and not the number passed in.
    ToastService::instance()->show(type, QStringLiteral("text"), 3000, maxLines);
    QCOMPARE(ToastService::instance()->maxLines(), lines);
    QCOMPARE(ToastService::instance()->typeIndex(), shownType);
    ToastService::instance()->dismissAll();
}

void TestUiLogic::webPageRouteArguments_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("arguments"); // JS source of the arguments value
    QTest::addColumn<bool>("served");
    QTest::addColumn<bool>("clear");
    QTest::addColumn<bool>("callbacks");
    QTest::addColumn<QString>("url");

    // Each parameter is a JSON text that has been percent-encoded: %22T%22 decodes to "T" with its
    // quotes, which JSON then reads as T.
    const QString full =
        "titleName=%22T%22&subtitleName=%22S%22&url=%22https%3A%2F%2Fexample.test%2Fa%3Fb%3D1%22";
    QTest::newRow("no arguments") << full << "undefined" << true << false << false
                                  << "https://example.test/a?b=1";
    QTest::newRow("exact true") << full << "({requiredClearCacheAndStorage: 'true'})" << true << true << false
                                << "https://example.test/a?b=1";
    QTest::newRow("upper-case TRUE") << full << "({requiredClearCacheAndStorage: 'TRUE'})" << true << false
                                     << false << "https://example.test/a?b=1";
    // Only the text 'true' in lower case turns clearing on. A real boolean or another spelling
    // leaves it off, and the page is still served.
    QTest::newRow("bool true is not the text") << full << "({requiredClearCacheAndStorage: true})" << true
                                               << false << false << "https://example.test/a?b=1";
    QTest::newRow("callbacks")
        << full << "({onExitedUrl: function(u) { return true }, callbackExitUrl: function() {}})" << true
        << false << true << "https://example.test/a?b=1";
    QTest::newRow("not a map") << full << "['true']" << true << false << false
                               << "https://example.test/a?b=1";
    QTest::newRow("a text") << full << "'requiredClearCacheAndStorage'" << true << false << false
                            << "https://example.test/a?b=1";
    // Values that cannot be called are dropped as if they had not been given, and the request
    // itself stays valid.
    QTest::newRow("callbacks that are not functions")
        << full << "({onExitedUrl: 'x', callbackExitUrl: 3})" << true << false << false
        << "https://example.test/a?b=1";
    QTest::newRow("missing url") << "titleName=%22T%22&subtitleName=%22S%22"
                                 << "undefined" << false << false << false << "";
    // Without quotes T is not a JSON value, so the whole request is refused. In the next row 5
    // does parse, but as a number and not a text, and is refused too.
    QTest::newRow("not JSON") << "titleName=T&subtitleName=%22S%22&url=%22u%22"
                              << "undefined" << false << false << false << "";
    QTest::newRow("JSON but not a text") << "titleName=5&subtitleName=%22S%22&url=%22u%22"
                                         << "undefined" << false << false << false << "";
    // The second titleName would be refused by itself, so serving this row proves it is not looked
    // at. The row also shows that an empty subtitle is accepted.
    QTest::newRow("first value counts") << "titleName=%22A%22&titleName=5&subtitleName=%22%22&url=%22u%22"
                                        << "undefined" << true << false << false << "u";
}

void TestUiLogic::webPageRouteArguments() {
    QFETCH(QString, query);
    QFETCH(QString, arguments);
    QFETCH(bool, served);
    QFETCH(bool, clear);
    QFETCH(bool, callbacks);
    QFETCH(QString, url);
    const QVariant args = navigationArgumentsFromJs(m_js.evaluate(arguments));
    const auto request = parseWebPageRequest(QUrlQuery(query), args);
    QCOMPARE(request.has_value(), served);
    // The handler that the router calls has to accept and refuse exactly the same requests as the
    // parser.
    QCOMPARE(serveWebPageRoute(QUrlQuery(query), args).has_value(), served);
    // A refused request leaves the optional empty, so nothing below may read through it.
    if (!served)
        return;
    QCOMPARE(request->url, url);
    QCOMPARE(request->clearCacheAndStorage, clear);
    QCOMPARE(request->onExitedUrl.isValid(), callbacks);
    QCOMPARE(request->callbackExitUrl.isValid(), callbacks);
    if (callbacks) {
        // Calling the function shows that it came through the conversion still working; isValid()
        // alone says only that some value is held.
        const QJSValue result = request->onExitedUrl.value<QJSValue>().call({QJSValue(QStringLiteral("x"))});
        QCOMPARE(result.toBool(), true);
    }
    // Plain C++ maps are read the same way.
    const QVariantMap cppArgs{{QStringLiteral("requiredClearCacheAndStorage"), QStringLiteral("true")}};
    // These arguments take the place of the row's own, so clearing has to be on here even for rows
    // that expect it off.
    QCOMPARE(parseWebPageRequest(QUrlQuery(query), cppArgs)->clearCacheAndStorage, true);
}

// Being signed in outranks onboarding: the last row goes to the dashboard although the language
// was never chosen. The onboarded flag matters only for someone who is not signed in.
void TestUiLogic::startRouteDecision_data() {
    QTest::addColumn<bool>("onboarded");
    QTest::addColumn<bool>("isLoginWeb");
    QTest::addColumn<int>("route");
    QTest::newRow("first start") << false << false << int(StartRoute::languageChoice);
    QTest::newRow("onboarded") << true << false << int(StartRoute::login);
    QTest::newRow("signed in") << true << true << int(StartRoute::dashboard);
    QTest::newRow("signed in, not onboarded") << false << true << int(StartRoute::dashboard);
}

void TestUiLogic::startRouteDecision() {
    QFETCH(bool, onboarded);
    QFETCH(bool, isLoginWeb);
    QFETCH(int, route);
    QCOMPARE(int(decideStartRoute(onboarded, isLoginWeb)), route);
}

// The match is on the exact code, and anything else, the empty text included, falls back to vi_VN.
void TestUiLogic::languageChoiceLocale_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("locale");
    QTest::newRow("vi") << "vi"
                        << "vi_VN";
    QTest::newRow("en") << "en"
                        << "en_US";
    QTest::newRow("zh") << "zh"
                        << "zh_CN";
    QTest::newRow("unknown") << "fr"
                             << "vi_VN";
    QTest::newRow("empty") << ""
                           << "vi_VN";
}

void TestUiLogic::languageChoiceLocale() {
    QFETCH(QString, code);
    QFETCH(QString, locale);
    QCOMPARE(localeForLanguageChoice(code), locale);
}

void TestUiLogic::routerNotFoundAndBeforeCreation() {
    Navigator* nav = Navigator::instance();
    // The navigator is shared, so the reset makes sure no router exists yet, which the first check
    // depends on.
    nav->resetForTesting();
    // Before the router exists navigation does nothing, not even the debug line.
    auto early = nav->navigateTo(QStringLiteral("/nowhere"));
    // The returned task is already finished, so code that awaits it does not hang when no router
    // is there to complete it.
    QVERIFY(early.isReady());

    nav->createRouter();
    nav->registerRoute(QStringLiteral("/login"), QUrl(QStringLiteral("qrc:/x/Login.qml")));
    // The third argument decides whether the route is served: it turns the query and arguments
    // into the page's properties or refuses them. /login has none and is matched by its path
    // alone.
    nav->registerRoute(QStringLiteral("/web-view"), QUrl(QStringLiteral("qrc:/x/Web.qml")),
                       &serveWebPageRoute);
    // The expected message has to be announced before the call that prints it, and the test fails
    // if it never appears.
    QTest::ignoreMessage(QtDebugMsg, "No registered route was found to handle '/nowhere'.");
    auto missing = nav->navigateTo(QStringLiteral("/nowhere"));
    QVERIFY(missing.isReady());
    // A failed lookup must leave the stack as it was, with no page pushed.
    QCOMPARE(nav->depth(), 0);

    QVERIFY(nav->resolve(QStringLiteral("/login")).has_value());
    // A path has to match as a whole; having a registered route as its beginning is not enough.
    QVERIFY(!nav->resolve(QStringLiteral("/login/extra")).has_value());
    // A web page request without its parameters is not served.
    QVERIFY(!nav->resolve(QStringLiteral("/web-view")).has_value());
    const auto web =
        nav->resolve(QStringLiteral("/web-view?titleName=%22a%22&subtitleName=%22b%22&url=%22c%22"),
                     QVariantMap{{QStringLiteral("requiredClearCacheAndStorage"), QStringLiteral("true")}});
    QVERIFY(web.has_value());
    // The property holds the decoded text a, without the JSON quotes it has in the URL.
    QCOMPARE(web->properties.value(QStringLiteral("titleName")).toString(), QStringLiteral("a"));
    QCOMPARE(web->properties.value(QStringLiteral("clearCacheAndStorage")).toBool(), true);
    nav->resetForTesting();
}

// This main creates a QCoreApplication, which gives the toast and refresh timers the event loop
// they need without asking for a display.
QTEST_GUILESS_MAIN(TestUiLogic)
#include "tst_ui_logic.moc"
