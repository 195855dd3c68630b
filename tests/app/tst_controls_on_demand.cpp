// A first start reads no controls module: the app's process maps none of the
// controls' plugin libraries until a screen with controls opens, and those
// controls then take the window's palette and the application's font. A process
// of its own, since a library once mapped stays mapped.

#include "../ui/QuickTestSupport.h"
#include "AppFrame.h"
#include "Fonts.h"
#include "Navigator.h"
#include "PreferenceStore.h"
#include "Theme.h"
#include "support/ProcessMaps.h"

#include <QCoroTask>
#include <QFile>
#include <QFont>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QStandardPaths>

using namespace quolva;
using namespace quolva::testing;

namespace {

// The libraries of the Basic style's module and of the modules below it, and the
// controls' own libraries (which the app does not link).
const QByteArrayList kControlsLibraries = {
    "libQt6QuickControls2.",         "libQt6QuickTemplates2",
    "libqtquickcontrols2plugin",     "libqtquickcontrols2basicstyleplugin",
    "libqtquickcontrols2implplugin", "libqtquicktemplates2plugin",
    "libQt6QuickControls2Impl",      "libQt6QuickControls2Basic"};

// Unreadable maps count as mapping every library.
bool mapped(const QByteArray& library) {
    return test::isMapped(library, true);
}

QByteArrayList mappedControlsLibraries() {
    const std::optional<QByteArray> text = test::processMaps();
    if (!text)
        return {"/proc/self/maps unreadable"};
    QByteArrayList found;
    for (const QByteArray& library : kControlsLibraries) {
        if (text->contains(library))
            found << library;
    }
    return found;
}

} // namespace

class TestControlsOnDemand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void firstStartMapsNoControlsUntilAScreenHasThem();
    void shortFirstRunScreenScrollsByItsCue();

private:
    QQuickItem* topPage() const { return qobject_cast<QQuickItem*>(Navigator::instance()->topPage()); }
    static void settle() { QTRY_VERIFY(!Navigator::instance()->isTransitioning()); }
    QQuickWindow* start();

    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

void TestControlsOnDemand::initTestCase() {
    // As the program does, without choosing a style: every file names its own.
    loadStartFonts();
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  QStringLiteral("/quolva/preferences.json"));
}

QQuickWindow* TestControlsOnDemand::start() {
    resetPreferenceStoreForTesting();
    Navigator::instance()->resetForTesting();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    if (!QCoro::waitFor(startApp(*m_engine)) || m_engine->rootObjects().size() != 1)
        return nullptr;
    auto* window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
    if (!window || !QTest::qWaitForWindowExposed(window))
        return nullptr;
    // The window of a small desktop (800x600), where the language screen scrolls.
    window->resize(420, 560);
    return window;
}

void TestControlsOnDemand::firstStartMapsNoControlsUntilAScreenHasThem() {
    QCOMPARE(mappedControlsLibraries(), QByteArrayList());
    QQuickWindow* window = start();
    QVERIFY(window);
    // The language screen, scrolling in the short window.
    QTRY_COMPARE_WITH_TIMEOUT(topPage()->objectName(), QStringLiteral("language-screen"), 3000);
    settle();
    window->grabWindow();
    QVERIFY(isShown(findItem(topPage(), QStringLiteral("first-run-scroll-cue"))));
    QCOMPARE(mappedControlsLibraries(), QByteArrayList());
    // Nor the layouts module: the first screens place their items themselves.
    QVERIFY(!mapped("libqquicklayoutsplugin"));

    Navigator::instance()->go(QStringLiteral("/login"));
    settle();
    QQuickItem* field = findItem(topPage(), QStringLiteral("login-email-input"));
    QVERIFY(field);
    QVERIFY(mappedControlsLibraries().contains("libqtquickcontrols2basicstyleplugin"));

    // A control with no palette or font of its own, as on any page: the window's
    // palette and the application's font, as under the controls' own window.
    QQmlComponent component(m_engine.get());
    component.setData("import QtQuick.Controls.Basic\nLabel {}", QUrl());
    std::unique_ptr<QObject> label(component.create());
    auto* control = qobject_cast<QQuickItem*>(label.get());
    QVERIFY2(control, qPrintable(component.errorString()));
    control->setParentItem(topPage());
    const QObject* palette = control->property("palette").value<QObject*>();
    QVERIFY(palette);
    const QVariantMap scheme = Theme::instance()->scheme();
    for (const auto& [role, colour] : {std::pair{"window", "background"}, std::pair{"highlight", "primary"},
                                       std::pair{"text", "onSurface"}, std::pair{"mid", "outline"},
                                       std::pair{"placeholderText", "onSurfaceVariant"}})
        QCOMPARE(palette->property(role).value<QColor>(),
                 scheme.value(QString::fromLatin1(colour)).value<QColor>());
    const QFont font = control->property("font").value<QFont>();
    QCOMPARE(font.family(), Theme::appFamily());
    QCOMPARE(font.pixelSize(), 14);
    m_engine.reset();
}

// The cue of a first-run screen that scrolls: a drag of its handle scrolls the
// area with it, a press beside the handle brings the handle under the pointer.
void TestControlsOnDemand::shortFirstRunScreenScrollsByItsCue() {
    QQuickWindow* window = start();
    QVERIFY(window);
    QTRY_COMPARE_WITH_TIMEOUT(topPage()->objectName(), QStringLiteral("language-screen"), 3000);
    settle();
    QQuickItem* cue = findItem(topPage(), QStringLiteral("first-run-scroll-cue"));
    QVERIFY(cue && isShown(cue));
    auto* area = cue->property("area").value<QQuickItem*>();
    QVERIFY(area);
    const qreal range = area->property("contentHeight").toReal() - area->height();
    QVERIFY(range > 0);
    const auto scene = [&](qreal y) { return cue->mapToScene(QPointF(cue->width() / 2, y)).toPoint(); };
    const qreal handle =
        cue->height() * area->property("visibleArea").value<QObject*>()->property("heightRatio").toReal();

    // The handle dragged to the bottom: the end of the content.
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, scene(handle / 2));
    for (qreal y = handle / 2; y <= cue->height(); y += 10)
        QTest::mouseMove(window, scene(y));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, scene(cue->height() - 1));
    QCOMPARE(qRound(area->property("contentY").toReal()), qRound(range));

    // A press at the top of the track: the top again.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, scene(3));
    QCOMPARE(qRound(area->property("contentY").toReal()), 0);
    m_engine.reset();
}

QTEST_MAIN(TestControlsOnDemand)
#include "tst_controls_on_demand.moc"
