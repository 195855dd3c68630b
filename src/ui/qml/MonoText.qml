import QtQuick
import Quolva.Ui

// monoTextStyle: IBMPlexMono, weight 600 unless given; for figures.
Text {
    id: root
    property int weight: 600
    property real size: 14

    color: "#111827"
    font.family: Theme.monoFamily
    font.weight: weight
    font.pixelSize: size
    textFormat: Text.PlainText
    // Lifted like AppText when glyphs come from a taller fallback font.
    transform: Translate { y: -Theme.baselineDrop(root.font, root.text) }
}
