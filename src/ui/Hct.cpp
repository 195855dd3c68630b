/*
 * Converts between sRGB colours and hue, chroma and tone, and builds tonal palettes from a seed
 * colour. The forward path goes from sRGB through linear light and XYZ to Cam16, while tone comes
 * from the luminance Y alone. There is no closed formula here for the way back: solveHct searches
 * for the lightness J that gives the wanted luminance, and lowers chroma until the colour fits
 * sRGB. Both directions must use the same ViewingConditions, or they no longer undo each other.
 * CorePalette picks hues and chromas from the seed, and TonalPalette solves and caches its tones
 * on demand.
 */
#include "Hct.h"

#include <algorithm>
#include <cmath>

namespace quolva::color {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;
constexpr std::array<double, 3> kWhiteD65 = {95.047, 100.0, 108.883};

using Matrix = std::array<std::array<double, 3>, 3>;

// Linear sRGB (0..100) <-> CIE XYZ under D65.
constexpr Matrix kSrgbToXyz = {
    {{0.41233895, 0.35762064, 0.18051042}, {0.2126, 0.7152, 0.0722}, {0.01932141, 0.11916382, 0.95034478}}};
constexpr Matrix kXyzToSrgb = {{{3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
                                {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
                                {0.05562093689691305, -0.20395524564742123, 1.0571799111220335}}};
// CAM16's cone response matrix and its inverse.
constexpr Matrix kM16 = {
    {{0.401288, 0.650173, -0.051461}, {-0.250268, 1.204414, 0.045854}, {-0.002079, 0.048952, 0.953127}}};
constexpr Matrix kM16Inverse = {{{1.8620678, -1.0112547, 0.14918678},
                                 {0.38752654, 0.62144744, -0.00897398},
                                 {-0.01584150, -0.03412294, 1.0499644}}};

std::array<double, 3> multiply(const Matrix& m, const std::array<double, 3>& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// fmod keeps the sign of its input, so negative angles need one more turn: 420 gives 60 and -30
// gives 330.
double sanitizeDegrees(double degrees) {
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360.0 : degrees;
}

double signum(double x) {
    return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0);
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

QRgb argbFromLinear(const std::array<double, 3>& rgb) {
    return qRgb(delinearized(rgb[0]), delinearized(rgb[1]), delinearized(rgb[2]));
}

} // namespace

double lstarFromY(double y) {
    const double ratio = y / 100.0;
    // The cube root and the straight line meet at L* 8, where kKappa * kEpsilon = 8. Y 100 gives
    // 116 * 1 - 16 = 100, and Y 0 gives 116 * 16 / 116 - 16 = 0.
    const double f = ratio > kEpsilon ? std::cbrt(ratio) : (kKappa * ratio + 16.0) / 116.0;
    return 116.0 * f - 16.0;
}

double yFromLstar(double lstar) {
    // Undoes lstarFromY: L* 50 gives (66 / 116)^3 = 0.1842, so Y is about 18.42. Below L* 8 the
    // cube falls under kEpsilon and the straight line is used.
    const double ft = (lstar + 16.0) / 116.0;
    const double ft3 = ft * ft * ft;
    return 100.0 * (ft3 > kEpsilon ? ft3 : lstar / kKappa);
}

double linearized(int channel) {
    const double normalized = channel / 255.0;
    const double linear =
        normalized <= 0.040449936 ? normalized / 12.92 : std::pow((normalized + 0.055) / 1.055, 2.4);
    return linear * 100.0;
}

int delinearized(double linear) {
    const double normalized = linear / 100.0;
    // Slightly negative input takes the linear branch, so pow never sees a negative base; the
    // clamp then brings the result back to 0.
    const double encoded =
        normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return std::clamp(static_cast<int>(std::lround(encoded * 255.0)), 0, 255);
}

std::array<double, 3> xyzFromArgb(QRgb argb) {
    return multiply(kSrgbToXyz, {linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))});
}

double lstarFromArgb(QRgb argb) {
    return lstarFromY(xyzFromArgb(argb)[1]);
}

ViewingConditions ViewingConditions::make(const std::array<double, 3>& whitePoint, double adaptingLuminance,
                                          double backgroundLstar, double surround, bool discountIlluminant) {
    ViewingConditions vc{};
    const auto rgbW = multiply(kM16, whitePoint);
    // Surround runs from 0 to 2, giving f from 0.8 to 1.0. The standard value 2 gives f = 1.0 and
    // c = 0.69.
    const double f = 0.8 + surround / 10.0;
    vc.c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d =
        discountIlluminant ? 1.0 : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    vc.nc = f;
    // d blends between no adaptation (factor 1) and full adaptation, which scales the white's cone
    // response to 100.
    for (int i = 0; i < 3; ++i)
        vc.rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    vc.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    vc.flRoot = std::pow(vc.fl, 0.25);
    // The background must be lighter than L* 0, because nbb divides by a power of n. L* 50 with a
    // white Y of 100 gives n of about 0.184.
    vc.n = yFromLstar(backgroundLstar) / whitePoint[1];
    vc.z = 1.48 + std::sqrt(vc.n);
    vc.nbb = 0.725 / std::pow(vc.n, 0.2);
    vc.ncb = vc.nbb;
    std::array<double, 3> rgbA{};
    for (int i = 0; i < 3; ++i) {
        const double factor = std::pow(vc.fl * vc.rgbD[i] * rgbW[i] / 100.0, 0.42);
        rgbA[i] = 400.0 * factor / (factor + 27.13);
    }
    // The white's own response, weighted exactly as p2 and ac are in fromXyz, so that the white
    // itself comes out at J = 100. Change the two together.
    vc.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * vc.nbb;
    vc.chromaFactor = std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    vc.jExponent = 1.0 / vc.c / vc.z;
    return vc;
}

const ViewingConditions& ViewingConditions::standard() {
    static const ViewingConditions vc =
        make(kWhiteD65, (200.0 / kPi) * yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
    return vc;
}

Cam16 Cam16::fromXyz(const std::array<double, 3>& xyz, const ViewingConditions& vc) {
    const auto cone = multiply(kM16, xyz);
    std::array<double, 3> adapted{};
    for (int i = 0; i < 3; ++i) {
        const double discounted = vc.rgbD[i] * cone[i];
        // A cone response can be negative, and pow with a fractional exponent would give NaN, so
        // the magnitude is compressed and the sign put back afterwards.
        const double factor = std::pow(vc.fl * std::abs(discounted) / 100.0, 0.42);
        adapted[i] = signum(discounted) * 400.0 * factor / (factor + 27.13);
    }
    const double a = (11.0 * adapted[0] - 12.0 * adapted[1] + adapted[2]) / 11.0;
    const double b = (adapted[0] + adapted[1] - 2.0 * adapted[2]) / 9.0;
    const double u = (20.0 * adapted[0] + 20.0 * adapted[1] + 21.0 * adapted[2]) / 20.0;
    const double p2 = (40.0 * adapted[0] + 20.0 * adapted[1] + adapted[2]) / 20.0;

    Cam16 cam;
    cam.hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / kPi);
    const double ac = p2 * vc.nbb;
    cam.j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    cam.q = (4.0 / vc.c) * std::sqrt(cam.j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
    // A full turn leaves the cosine below unchanged, which is why HueTerms gets the same eHue
    // without this step.
    const double huePrime = cam.hue < 20.14 ? cam.hue + 360.0 : cam.hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // The 0.305 keeps the divisor above zero for black, where u is 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * vc.chromaFactor;
    cam.chroma = alpha * std::sqrt(cam.j / 100.0);
    cam.m = cam.chroma * vc.flRoot;
    cam.s = 50.0 * std::sqrt((alpha * vc.c) / (vc.aw + 4.0));
    return cam;
}

Cam16 Cam16::fromArgb(QRgb argb, const ViewingConditions& vc) {
    return fromXyz(xyzFromArgb(argb), vc);
}

namespace {

// The terms of the inverse model that depend on the hue alone, computed once for
// the many lightness steps of one hue.
struct HueTerms {
    double eHue, hueSin, hueCos;

    explicit HueTerms(double hue) {
        const double hueRadians = hue * kPi / 180.0;
        eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
        hueSin = std::sin(hueRadians);
        hueCos = std::cos(hueRadians);
    }
};

std::array<double, 3> xyzFromJchAt(double j, double chroma, const HueTerms& hue,
                                   const ViewingConditions& vc) {
    // J = 0 would divide by zero; black has no chroma in any case.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    // From here the steps of fromXyz are undone in reverse order: t from alpha, the achromatic
    // response from J, then a and b, the adapted responses and the cones.
    const double t = std::pow(alpha / vc.chromaFactor, 1.0 / 0.9);
    const double ac = vc.aw * std::pow(j / 100.0, vc.jExponent);
    const double p1 = hue.eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    // Solves for the length of the (a, b) vector along the given hue; t = 0 makes it 0, which is a
    // grey.
    const double gamma =
        23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hue.hueCos + 108.0 * t * hue.hueSin);
    const double a = gamma * hue.hueCos;
    const double b = gamma * hue.hueSin;
    const std::array<double, 3> adapted = {(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
                                           (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                                           (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    std::array<double, 3> cone{};
    for (int i = 0; i < 3; ++i) {
        // Inverts x = 400 f / (f + 27.13) into f = 27.13 x / (400 - x). Beyond 400 this turns
        // negative, and max keeps pow from returning NaN.
        const double base = std::max(0.0, (27.13 * std::abs(adapted[i])) / (400.0 - std::abs(adapted[i])));
        cone[i] = signum(adapted[i]) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42) / vc.rgbD[i];
    }
    return multiply(kM16Inverse, cone);
}

} // namespace

std::array<double, 3> Cam16::xyzFromJch(double j, double chroma, double hue, const ViewingConditions& vc) {
    return xyzFromJchAt(j, chroma, HueTerms(hue), vc);
}

namespace {

// For a fixed hue and chroma, the CAM16 lightness J whose colour has the
// luminance y. Luminance grows with J, so a bisection finds it.
std::array<double, 3> linearRgbAt(const HueTerms& hue, double chroma, double y, const ViewingConditions& vc) {
    // The answer is kept between low, whose luminance is below y, and high. High starts at 100 and
    // may grow to 200; if that is still too dark, the search ends close to 200.
    double low = 0.0;
    double high = 100.0;
    std::array<double, 3> xyz{};
    // Allow J slightly above 100 for the brightest colours of a hue.
    while (xyzFromJchAt(high, chroma, hue, vc)[1] < y && high < 200.0)
        high += 10.0;
    // Forty halvings shrink a range of 100 to about 1e-10, far finer than an 8-bit channel needs.
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2.0;
        xyz = xyzFromJchAt(mid, chroma, hue, vc);
        if (xyz[1] < y)
            low = mid;
        else
            high = mid;
    }
    xyz = xyzFromJchAt((low + high) / 2.0, chroma, hue, vc);
    return multiply(kXyzToSrgb, xyz);
}

bool inGamut(const std::array<double, 3>& rgb) {
    // Absorbs small numeric errors at the edges of sRGB. It does not show in the result: -0.01
    // still encodes to 0 and 100.01 to 255.
    constexpr double slack = 0.01;
    return std::all_of(rgb.begin(), rgb.end(), [](double c) { return c >= -slack && c <= 100.0 + slack; });
}

} // namespace

QRgb solveHct(double hue, double chroma, double tone) {
    hue = sanitizeDegrees(hue);
    // Without chroma the hue has no effect, and at either end of the tone range only black or
    // white is left, so the search is skipped. Tone 50 gives Y 18.42 and the grey 119; a tone of
    // 105 is clamped to white.
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999) {
        const int grey = delinearized(yFromLstar(std::clamp(tone, 0.0, 100.0)));
        return qRgb(grey, grey, grey);
    }
    const auto& vc = ViewingConditions::standard();
    const double y = yFromLstar(tone);
    const HueTerms hueTerms(hue);
    auto rgb = linearRgbAt(hueTerms, chroma, y, vc);
    if (inGamut(rgb))
        return argbFromLinear(rgb);
    // Out of gamut: the highest chroma that still fits, by bisection.
    double low = 0.0;
    double high = chroma;
    // Zero chroma gives the grey of this tone, the result if no candidate in the loop fits.
    std::array<double, 3> best = linearRgbAt(hueTerms, 0.0, y, vc);
    // Low is the highest chroma known to fit and high one that does not. Each step solves J again
    // for the same y, so losing chroma does not shift the tone. Thirty halvings bring a chroma of
    // 100 to within about 1e-7.
    for (int i = 0; i < 30; ++i) {
        const double mid = (low + high) / 2.0;
        const auto candidate = linearRgbAt(hueTerms, mid, y, vc);
        if (inGamut(candidate)) {
            low = mid;
            best = candidate;
        } else {
            high = mid;
        }
    }
    return argbFromLinear(best);
}

Hct Hct::fromArgb(QRgb argb) {
    const Cam16 cam = Cam16::fromArgb(argb);
    Hct hct;
    hct.m_hue = cam.hue;
    hct.m_chroma = cam.chroma;
    hct.m_tone = lstarFromArgb(argb);
    // Rebuilding the colour from its channels makes it opaque, whatever alpha came in.
    hct.m_argb = qRgb(qRed(argb), qGreen(argb), qBlue(argb));
    return hct;
}

Hct Hct::from(double hue, double chroma, double tone) {
    // The values are measured again from the rounded 8-bit colour, so the getters describe the
    // colour obtained and can differ from the request, most clearly where chroma was cut.
    return fromArgb(solveHct(hue, chroma, tone));
}

QRgb TonalPalette::tone(int t) const {
    auto it = m_cache.find(t);
    if (it != m_cache.end())
        return it->second;
    const QRgb value = solveHct(m_hue, m_chroma, t);
    // This const method writes to the mutable cache, so threads that share a palette must lock
    // around it.
    m_cache.emplace(t, value);
    return value;
}

CorePalette CorePalette::of(QRgb seed) {
    const Hct hct = Hct::fromArgb(seed);
    const double hue = hct.hue();
    CorePalette core;
    // A dull or grey seed still gets a primary of chroma 48; a stronger one keeps its own.
    core.primary = TonalPalette(hue, std::max(48.0, hct.chroma()));
    core.secondary = TonalPalette(hue, 16.0);
    // The sum may pass 360: a seed hue of 330 stores 390, which solveHct wraps to 30.
    core.tertiary = TonalPalette(hue + 60.0, 24.0);
    core.neutral = TonalPalette(hue, 4.0);
    core.neutralVariant = TonalPalette(hue, 8.0);
    core.error = TonalPalette(25.0, 84.0);
    return core;
}

} // namespace quolva::color
