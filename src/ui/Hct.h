#pragma once

#include <QRgb>
#include <array>
#include <map>

// Colour science behind the app's themes: CIE L* ("tone"), the CAM16 colour
// appearance model (hue and chroma) and HCT, the space that joins the two, plus
// tonal palettes and the scheme roles derived from one seed colour.
namespace quolva::color {

double lstarFromY(double y); // y: relative luminance 0..100
double yFromLstar(double lstar);
double lstarFromArgb(QRgb argb);
double linearized(int channel);  // sRGB channel 0..255 -> linear 0..100
int delinearized(double linear); // linear 0..100 -> sRGB channel 0..255 (rounded, clamped)
std::array<double, 3> xyzFromArgb(QRgb argb);

// CAM16 viewing conditions. The default ones: D65 white, adapting luminance
// 200/pi of the luminance of a mid grey (L* 50), background L* 50, average surround.
struct ViewingConditions {
    double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
    std::array<double, 3> rgbD;
    // Terms of the model that depend on the conditions alone.
    double chromaFactor; // (1.64 - 0.29^n)^0.73
    double jExponent;    // 1 / c / z

    static ViewingConditions make(const std::array<double, 3>& whitePoint, double adaptingLuminance,
                                  double backgroundLstar, double surround, bool discountIlluminant);
    static const ViewingConditions& standard();
};

struct Cam16 {
    double hue = 0, chroma = 0, j = 0, q = 0, m = 0, s = 0;

    static Cam16 fromXyz(const std::array<double, 3>& xyz,
                         const ViewingConditions& vc = ViewingConditions::standard());
    static Cam16 fromArgb(QRgb argb, const ViewingConditions& vc = ViewingConditions::standard());
    // Inverse model: the XYZ of the colour with lightness j, chroma and hue.
    static std::array<double, 3> xyzFromJch(double j, double chroma, double hue,
                                            const ViewingConditions& vc = ViewingConditions::standard());
};

// A colour as hue (CAM16, degrees), chroma (CAM16) and tone (L*).
class Hct {
public:
    static Hct fromArgb(QRgb argb);
    // The sRGB colour nearest to the request: exact hue and tone, and the requested
    // chroma or, where sRGB cannot reach it, the highest chroma that it can.
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    QRgb argb() const { return m_argb; }

private:
    double m_hue = 0, m_chroma = 0, m_tone = 0;
    QRgb m_argb = 0xff000000;
};

// Finds the sRGB colour of the given hue and tone with the chroma closest to the request.
QRgb solveHct(double hue, double chroma, double tone);

// All tones of one hue and chroma.
class TonalPalette {
public:
    TonalPalette() = default;
    TonalPalette(double hue, double chroma) : m_hue(hue), m_chroma(chroma) {}
    QRgb tone(int t) const;
    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }

private:
    double m_hue = 0, m_chroma = 0;
    mutable std::map<int, QRgb> m_cache;
};

// The five key palettes of a seed, plus the error palette.
struct CorePalette {
    TonalPalette primary, secondary, tertiary, neutral, neutralVariant, error;
    static CorePalette of(QRgb seed);
};

} // namespace quolva::color
