#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QRgb>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace quolva {

// The roles of a colour scheme, as the Material 3 algorithm fills them from a seed.
struct ColorScheme {
    QRgb primary, onPrimary, primaryContainer, onPrimaryContainer;
    QRgb secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QRgb tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QRgb error, onError, errorContainer, onErrorContainer;
    QRgb background, onBackground, surface, onSurface, surfaceVariant, onSurfaceVariant;
    QRgb outline, outlineVariant, shadow, scrim, inverseSurface, inverseOnSurface, inversePrimary,
        surfaceTint;

    QVariantMap toVariantMap() const;
};

inline constexpr QRgb kBrandSeed = 0xffd41835;

// The scheme the Material 3 tonal palettes give for a seed, without overrides.
ColorScheme schemeFromSeed(QRgb seed, bool dark);
// The app's scheme: the seed's scheme with the brand overrides applied.
ColorScheme buildScheme(bool dark);
// Starts solving the light side of the app's scheme on a thread of its own (the dark
// side starts when the theme turns dark); Theme takes the results. Called early in
// the start so that the first frame does not wait.
void prepareSchemes();

struct TextStyle {
    const char* name;
    int size;
    int weight;
    double letterSpacing;
    double height; // line height as a multiple of the size
};
// The fifteen styles of the toolkit's default text theme, remade in the app family.
const std::vector<TextStyle>& textTheme();

struct BoxShadowSpec {
    QColor color;
    double dx, dy, blur, spread;
};
std::vector<BoxShadowSpec> cardShadows(bool dark);
std::vector<BoxShadowSpec> brandCardShadows(bool dark);

// The fixed palette that every view uses, one side per theme.
class Palette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The palette comes from Theme")
    Q_PROPERTY(bool dark READ isDark CONSTANT)
    Q_PROPERTY(QColor brandRed MEMBER brandRed CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QColor success MEMBER success CONSTANT)
    Q_PROPERTY(QColor text MEMBER text CONSTANT)
    Q_PROPERTY(QColor textSecondary MEMBER textSecondary CONSTANT)
    Q_PROPERTY(QColor page MEMBER page CONSTANT)
    Q_PROPERTY(QColor card MEMBER card CONSTANT)
    Q_PROPERTY(QColor border MEMBER border CONSTANT)
    Q_PROPERTY(QColor redTint MEMBER redTint CONSTANT)
    Q_PROPERTY(QColor refreshTint MEMBER refreshTint CONSTANT)
    Q_PROPERTY(QColor greenTint MEMBER greenTint CONSTANT)
    Q_PROPERTY(QColor switchTrackOff MEMBER switchTrackOff CONSTANT)
    Q_PROPERTY(QColor messageText MEMBER messageText CONSTANT)
    Q_PROPERTY(QColor hint MEMBER hint CONSTANT)
    Q_PROPERTY(QColor successText READ successText CONSTANT)
    Q_PROPERTY(QColor warningText READ warningText CONSTANT)
    Q_PROPERTY(QColor hintText READ hintText CONSTANT)
public:
    explicit Palette(bool dark, QObject* parent = nullptr);
    bool isDark() const { return m_dark; }

    QColor brandRed, accent, success, text, textSecondary, page, card, border;
    QColor redTint;     // the selected language tile
    QColor refreshTint; // the refresh button's busy and failure backgrounds
    QColor greenTint, switchTrackOff, messageText;
    QColor hint; // #98A2B3 in both themes: empty dots, chevrons, drag handles
    // Small texts in the green, amber and hint hues, legible on the page and the cards.
    // Each is solved at its first use (tone by tone: a few milliseconds).
    QColor successText() const;
    QColor warningText() const;
    QColor hintText() const;

private:
    QColor legible(const QColor& colour, std::optional<QColor>& solved) const;

    bool m_dark;
    mutable std::optional<QColor> m_successText, m_warningText, m_hintText;
};

// The current theme: whether it is dark, the palette of that side, the colour
// scheme for what the toolkit draws itself, text styles and shadows. The root view
// sets `dark` from the settings model; every view reads from here.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(quolva::Palette* palette READ palette NOTIFY darkChanged)
    Q_PROPERTY(quolva::Palette* lightPalette READ lightPalette CONSTANT)
    Q_PROPERTY(quolva::Palette* darkPalette READ darkPalette CONSTANT)
    Q_PROPERTY(QVariantMap scheme READ scheme NOTIFY darkChanged)
    Q_PROPERTY(QVariantMap textTheme READ textThemeMap CONSTANT)
    Q_PROPERTY(QString appFamily READ appFamily CONSTANT)
    Q_PROPERTY(QString monoFamily READ monoFamily CONSTANT)
    Q_PROPERTY(QString languageNamesFamily READ languageNamesFamily CONSTANT)
public:
    static Theme* instance();
    static Theme* create(QQmlEngine*, QJSEngine*);

    bool dark() const { return m_dark; }
    void setDark(bool dark);
    Palette* palette() const { return paletteFor(m_dark); }
    Palette* lightPalette() const { return paletteFor(false); }
    Palette* darkPalette() const { return paletteFor(true); }
    QVariantMap scheme() const;
    QVariantMap textThemeMap() const;
    static QString appFamily() { return QStringLiteral("BeVietnamPro"); }
    static QString monoFamily() { return QStringLiteral("IBMPlexMono"); }
    // The app family for the names of the language choice, whose CJK glyphs come from a
    // small face of their own before the full CJK face (Fonts.cpp).
    static QString languageNamesFamily() { return QStringLiteral("BeVietnamProLanguageNames"); }

    // Each side is worked out at its first use: the colour solving is a noticeable
    // part of the start, and most runs never show the other side.
    Q_INVOKABLE quolva::Palette* paletteFor(bool dark) const;
    // Lists of {color, dx, dy, blur, spread}.
    // The text colour, or the nearest tone of its hue that is legible on the (opaque) ground.
    Q_INVOKABLE QColor legibleText(const QColor& text, const QColor& ground) const;
    // How far to lift a text so that its first line's baseline sits where the
    // font puts it, whatever fallback fonts its glyphs come from.
    Q_INVOKABLE qreal baselineDrop(const QFont& font, const QString& text) const;
    Q_INVOKABLE QVariantList cardShadows(bool dark) const;
    Q_INVOKABLE QVariantList brandCardShadows(bool dark) const;

Q_SIGNALS:
    void darkChanged();

private:
    Theme();
    bool m_dark = false;
    mutable Palette* m_palettes[2] = {nullptr, nullptr}; // light, dark
    mutable std::optional<QVariantMap> m_schemes[2];     // light, dark
};

} // namespace quolva
