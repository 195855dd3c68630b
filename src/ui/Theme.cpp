/*
 * Works out the colours, text styles and shadows that the views read, one set per side, light and
 * dark. The seed colour gives a tonal scheme, brand values are written over it, and a background
 * thread per side does that work while Theme waits for the result only when the scheme is read.
 * Palette holds the fixed colours and solves its legible text colours on demand. Theme keeps both
 * sides once made and just switches between them, so a theme change is one flag and one signal.
 */
#include "Theme.h"

#include "Contrast.h"
#include "Hct.h"
#include "TextBaseline.h"

#include <QQmlEngine>

#include <future>

namespace quolva {

namespace {

// fromRgb ignores the alpha byte of rgb, so the opacity alone decides: 0xff000000 with 0.06 is
// black at 6 %, not opaque black.
QColor withAlpha(QRgb rgb, double opacity) {
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(opacity);
    return c;
}

QVariantList shadowList(const std::vector<BoxShadowSpec>& specs) {
    QVariantList list;
    for (const auto& s : specs)
        list << QVariantMap{{QStringLiteral("color"), s.color},
                            {QStringLiteral("dx"), s.dx},
                            {QStringLiteral("dy"), s.dy},
                            {QStringLiteral("blur"), s.blur},
                            {QStringLiteral("spread"), s.spread}};
    return list;
}

} // namespace

QVariantMap ColorScheme::toVariantMap() const {
    // A QRgb is a plain unsigned integer; as a QColor it reaches QML as a colour instead of a
    // number.
    const auto c = [](QRgb v) { return QVariant::fromValue(QColor::fromRgb(v)); };
    return {
        {QStringLiteral("primary"), c(primary)},
        {QStringLiteral("onPrimary"), c(onPrimary)},
        {QStringLiteral("primaryContainer"), c(primaryContainer)},
        {QStringLiteral("onPrimaryContainer"), c(onPrimaryContainer)},
        {QStringLiteral("secondary"), c(secondary)},
        {QStringLiteral("onSecondary"), c(onSecondary)},
        {QStringLiteral("secondaryContainer"), c(secondaryContainer)},
        {QStringLiteral("onSecondaryContainer"), c(onSecondaryContainer)},
        {QStringLiteral("tertiary"), c(tertiary)},
        {QStringLiteral("onTertiary"), c(onTertiary)},
        {QStringLiteral("tertiaryContainer"), c(tertiaryContainer)},
        {QStringLiteral("onTertiaryContainer"), c(onTertiaryContainer)},
        {QStringLiteral("error"), c(error)},
        {QStringLiteral("onError"), c(onError)},
        {QStringLiteral("errorContainer"), c(errorContainer)},
        {QStringLiteral("onErrorContainer"), c(onErrorContainer)},
        {QStringLiteral("background"), c(background)},
        {QStringLiteral("onBackground"), c(onBackground)},
        {QStringLiteral("surface"), c(surface)},
        {QStringLiteral("onSurface"), c(onSurface)},
        {QStringLiteral("surfaceVariant"), c(surfaceVariant)},
        {QStringLiteral("onSurfaceVariant"), c(onSurfaceVariant)},
        {QStringLiteral("outline"), c(outline)},
        {QStringLiteral("outlineVariant"), c(outlineVariant)},
        {QStringLiteral("shadow"), c(shadow)},
        {QStringLiteral("scrim"), c(scrim)},
        {QStringLiteral("inverseSurface"), c(inverseSurface)},
        {QStringLiteral("inverseOnSurface"), c(inverseOnSurface)},
        {QStringLiteral("inversePrimary"), c(inversePrimary)},
        {QStringLiteral("surfaceTint"), c(surfaceTint)},
    };
}

// Picks each role as a tone of one of six palettes, where tone 0 is black and 100 is white. A
// colour and its "on" partner stay far apart so that text on it can be read: light primary is tone
// 40 under tone 100, dark primary tone 80 under tone 20.
ColorScheme schemeFromSeed(QRgb seed, bool dark) {
    const auto core = color::CorePalette::of(seed);
    const auto& a1 = core.primary;
    const auto& a2 = core.secondary;
    const auto& a3 = core.tertiary;
    const auto& n1 = core.neutral;
    const auto& n2 = core.neutralVariant;
    const auto& e = core.error;
    ColorScheme s{};
    if (!dark) {
        s.primary = a1.tone(40), s.onPrimary = a1.tone(100), s.primaryContainer = a1.tone(90),
        s.onPrimaryContainer = a1.tone(10);
        s.secondary = a2.tone(40), s.onSecondary = a2.tone(100), s.secondaryContainer = a2.tone(90),
        s.onSecondaryContainer = a2.tone(10);
        s.tertiary = a3.tone(40), s.onTertiary = a3.tone(100), s.tertiaryContainer = a3.tone(90),
        s.onTertiaryContainer = a3.tone(10);
        s.error = e.tone(40), s.onError = e.tone(100), s.errorContainer = e.tone(90),
        s.onErrorContainer = e.tone(10);
        s.background = n1.tone(99), s.onBackground = n1.tone(10), s.surface = n1.tone(99),
        s.onSurface = n1.tone(10);
        s.surfaceVariant = n2.tone(90), s.onSurfaceVariant = n2.tone(30), s.outline = n2.tone(50),
        s.outlineVariant = n2.tone(80);
        // inversePrimary takes the primary tone of the other side: 80 here, 40 in the dark branch.
        // surfaceTint repeats this side's primary tone.
        s.shadow = n1.tone(0), s.scrim = n1.tone(0), s.inverseSurface = n1.tone(20),
        s.inverseOnSurface = n1.tone(95), s.inversePrimary = a1.tone(80), s.surfaceTint = a1.tone(40);
    } else {
        s.primary = a1.tone(80), s.onPrimary = a1.tone(20), s.primaryContainer = a1.tone(30),
        s.onPrimaryContainer = a1.tone(90);
        s.secondary = a2.tone(80), s.onSecondary = a2.tone(20), s.secondaryContainer = a2.tone(30),
        s.onSecondaryContainer = a2.tone(90);
        s.tertiary = a3.tone(80), s.onTertiary = a3.tone(20), s.tertiaryContainer = a3.tone(30),
        s.onTertiaryContainer = a3.tone(90);
        s.error = e.tone(80), s.onError = e.tone(20), s.errorContainer = e.tone(30),
        s.onErrorContainer = e.tone(90);
        s.background = n1.tone(10), s.onBackground = n1.tone(90), s.surface = n1.tone(10),
        s.onSurface = n1.tone(90);
        s.surfaceVariant = n2.tone(30), s.onSurfaceVariant = n2.tone(80), s.outline = n2.tone(60),
        s.outlineVariant = n2.tone(30);
        s.shadow = n1.tone(0), s.scrim = n1.tone(0), s.inverseSurface = n1.tone(90),
        s.inverseOnSurface = n1.tone(20), s.inversePrimary = a1.tone(40), s.surfaceTint = a1.tone(80);
    }
    return s;
}

// Starts from the complete seed scheme, so a role that is not assigned below, such as
// primaryContainer or inversePrimary, keeps its seed tone. The overrides have to come after the
// seed call, which fills every role.
ColorScheme buildScheme(bool dark) {
    ColorScheme s = schemeFromSeed(kBrandSeed, dark);
    // The brand's fourteen overrides.
    s.surface = dark ? 0xff101828 : 0xffffffff;
    s.primary = dark ? 0xffec5168 : 0xffd41835;
    s.outlineVariant = dark ? 0xff232e45 : 0xffeaecf0;
    s.outline = dark ? 0xff232e45 : 0xffdee2e8;
    s.surfaceVariant = dark ? 0xff162137 : 0xfff9fafb;
    s.onSurfaceVariant = dark ? 0xff98a2b3 : 0xff5e697d;
    s.onSurface = dark ? 0xfff2f4f7 : 0xff111827;
    s.surfaceTint = dark ? 0xff162137 : 0xffffffff;
    // White on both sides because secondary is also the same green on both; the dark seed tone for
    // this role would be a dark one.
    s.onSecondary = 0xffffffff;
    s.secondary = 0xff12a15e;
    s.onPrimary = dark ? 0xff101828 : 0xffffffff;
    s.error = dark ? 0xffec5168 : 0xffd41835;
    s.onError = 0xffffffff;
    s.tertiary = 0xffd41835;
    // The page colour of the theme.
    s.background = dark ? 0xff101828 : 0xfff9fafb;
    // Copied after onSurface has its brand value; further up it would pick up the seed tone.
    s.onBackground = s.onSurface;
    return s;
}

namespace {
// The colour solving takes one to two milliseconds per side; each side is solved on a
// thread of its own, once, from the first moment it can be needed.
const std::shared_future<ColorScheme>& preparedScheme(bool dark) {
    // A function-local static is initialised once even when threads race for it, so the solving
    // cannot start twice. This one comes before the test of dark, so a first call for the dark
    // side starts the light side too. launch::async forces a real thread where a deferred task
    // would run inside get(), and a shared future can be read again and again.
    static const std::shared_future<ColorScheme> light =
        std::async(std::launch::async, buildScheme, false).share();
    if (!dark)
        return light;
    static const std::shared_future<ColorScheme> darkSide =
        std::async(std::launch::async, buildScheme, true).share();
    return darkSide;
}
} // namespace

// Drops the returned reference without calling get(), so it does not wait; the static future keeps
// the running work.
void prepareSchemes() {
    preparedScheme(false);
}

// The height factor times the size gives back a whole line height: displayLarge is 57 * (64 / 57)
// = 64. The names become the keys of the map that QML reads.
const std::vector<TextStyle>& textTheme() {
    static const std::vector<TextStyle> styles = {
        {"displayLarge", 57, 400, -0.25, 64.0 / 57}, {"displayMedium", 45, 400, 0, 52.0 / 45},
        {"displaySmall", 36, 400, 0, 44.0 / 36},     {"headlineLarge", 32, 400, 0, 40.0 / 32},
        {"headlineMedium", 28, 400, 0, 36.0 / 28},   {"headlineSmall", 24, 400, 0, 32.0 / 24},
        {"titleLarge", 22, 400, 0, 28.0 / 22},       {"titleMedium", 16, 500, 0.15, 24.0 / 16},
        {"titleSmall", 14, 500, 0.1, 20.0 / 14},     {"bodyLarge", 16, 400, 0.5, 24.0 / 16},
        {"bodyMedium", 14, 400, 0.25, 20.0 / 14},    {"bodySmall", 12, 400, 0.4, 16.0 / 12},
        {"labelLarge", 14, 500, 0.1, 20.0 / 14},     {"labelMedium", 12, 500, 0.5, 16.0 / 12},
        {"labelSmall", 11, 500, 0.5, 16.0 / 11},
    };
    return styles;
}

// One black shadow, moved 12 down with a blur of 24 and no spread; it is denser on the dark side,
// where black stands out less.
std::vector<BoxShadowSpec> cardShadows(bool dark) {
    return {{withAlpha(0xff000000, dark ? 0.32 : 0.06), 0, 12, 24, 0}};
}

std::vector<BoxShadowSpec> brandCardShadows(bool dark) {
    return {{withAlpha(0xff000000, dark ? 0.24 : 0.05), 0, 8, 16, 0}};
}

// The properties are declared CONSTANT, so QML does not watch them for changes: the colours must
// be final here, and a theme change reaches the views as another Palette object.
Palette::Palette(bool dark, QObject* parent) : QObject(parent), m_dark(dark) {
    // This QColor constructor ignores alpha, so six-digit values come out opaque.
    brandRed = QColor(0xd41835);
    accent = dark ? QColor(0xec5168) : QColor(0xd41835);
    success = QColor(0x12a15e);
    text = dark ? QColor(0xf2f4f7) : QColor(0x111827);
    textSecondary = dark ? QColor(0x98a2b3) : QColor(0x5e697d);
    page = dark ? QColor(0x101828) : QColor(0xf9fafb);
    card = dark ? QColor(0x162137) : QColor(Qt::white);
    border = dark ? QColor(0x232e45) : QColor(0xdee2e8);
    // The dark tints are translucent and mix with whatever lies beneath them, while the light ones
    // are opaque colours.
    redTint = dark ? withAlpha(0xffd41835, 0.10) : QColor(0xfceef0);
    refreshTint = dark ? withAlpha(0xffec5168, 0.16) : QColor(0xfceef0);
    greenTint = dark ? withAlpha(0xff12a15e, 0.18) : QColor(0xe7f7ef);
    switchTrackOff = dark ? QColor(0x232e45) : QColor(0xe7e9ee);
    messageText = dark ? withAlpha(0xffffffff, 0.65) : QColor(0x5e697d);
    hint = QColor(0x98a2b3);
}

// Solves against the card first and then moves that result, if needed, until it also reads on the
// page. Card and page are both light or both dark, so the second step pushes the same way as the
// first and does not undo it. The answer stays in the caller's optional, which holds for good
// because neither ground changes.
QColor Palette::legible(const QColor& colour, std::optional<QColor>& solved) const {
    if (!solved)
        solved = readableOn(readableOn(colour, card, kBodyTextContrast), page, kBodyTextContrast);
    return *solved;
}

QColor Palette::successText() const {
    return legible(success, m_successText);
}

QColor Palette::warningText() const {
    return legible(QColor(0xd98e0b), m_warningText);
}

QColor Palette::hintText() const {
    return legible(hint, m_hintText);
}

Theme::Theme() = default;

// The reference is to the array slot itself, so the assignment below fills the cache.
Palette* Theme::paletteFor(bool dark) const {
    Palette*& palette = m_palettes[dark ? 1 : 0];
    // The Theme as parent also decides ownership: QML takes over a parentless object returned by
    // an invokable method and may collect it, which would leave a dangling pointer in the slot.
    if (!palette)
        palette = new Palette(dark, const_cast<Theme*>(this));
    return palette;
}

// The first read of a side blocks in get() until its thread is done; later reads return the stored
// map.
QVariantMap Theme::scheme() const {
    std::optional<QVariantMap>& scheme = m_schemes[m_dark ? 1 : 0];
    if (!scheme)
        scheme = preparedScheme(m_dark).get().toVariantMap();
    return *scheme;
}

Theme* Theme::instance() {
    // Never deleted, so the pointer stays valid for objects torn down late at exit.
    static Theme* theme = new Theme;
    return theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
    Theme* theme = instance();
    // Keeps the engine from deleting the object that C++ code still reaches through instance().
    QQmlEngine::setObjectOwnership(theme, QQmlEngine::CppOwnership);
    return theme;
}

void Theme::setDark(bool dark) {
    // Setting the same value emits nothing, so bindings are not evaluated again for no change.
    if (dark == m_dark)
        return;
    preparedScheme(dark); // the views read it soon
    // Set before the signal, because its receivers read palette and scheme straight away and would
    // get the old side.
    m_dark = dark;
    Q_EMIT darkChanged();
}

qreal Theme::baselineDrop(const QFont& font, const QString& text) const {
    return fallbackBaselineDrop(font, text);
}

// Solves again at each call, unlike the text colours of Palette, which are kept.
QColor Theme::legibleText(const QColor& text, const QColor& ground) const {
    return readableOn(text, ground, kBodyTextContrast);
}

// One entry per style, such as bodyLarge: size 16, weight 400, letterSpacing 0.5, height 24 / 16 =
// 1.5.
QVariantMap Theme::textThemeMap() const {
    QVariantMap map;
    for (const auto& style : textTheme())
        map.insert(QString::fromLatin1(style.name),
                   QVariantMap{{QStringLiteral("size"), style.size},
                               {QStringLiteral("weight"), style.weight},
                               {QStringLiteral("letterSpacing"), style.letterSpacing},
                               {QStringLiteral("height"), style.height}});
    return map;
}

// The namespace prefix is needed: inside the class the bare name finds this method and hides the
// free function.
QVariantList Theme::cardShadows(bool dark) const {
    return shadowList(quolva::cardShadows(dark));
}
QVariantList Theme::brandCardShadows(bool dark) const {
    return shadowList(quolva::brandCardShadows(dark));
}

} // namespace quolva
