import QtQuick
import Quolva.Ui

// appTextStyle: BeVietnamPro with exactly the given weight, size, colour, letter
// spacing and line height (a multiple of the size). Sizes are pixels, so the
// system's text scaling never changes them.
Text {
    id: root
    property int weight: 400
    property real size: 14
    property real lineHeightFactor: 0
    property real spacing: 0

    color: "#111827"
    font.family: Theme.appFamily
    font.weight: weight
    font.pixelSize: size
    font.letterSpacing: spacing
    lineHeightMode: Text.FixedHeight
    lineHeight: lineHeightFactor > 0 ? Math.round(size * lineHeightFactor) : Math.ceil(fontMetrics.height)
    textFormat: Text.PlainText
    // Chinese glyphs come from a fallback font with a taller ascent, which lowers the
    // line: lift it back so every language sits on the same baseline.
    transform: Translate { y: -Theme.baselineDrop(root.font, root.text) }

    FontMetrics {
        id: fontMetrics
        font.family: Theme.appFamily
        font.weight: root.weight
        font.pixelSize: root.size
    }
}
