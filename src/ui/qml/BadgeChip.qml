import QtQuick
import Quolva.Ui

// A pill label in upper case: "outline" (1.2 border) or "tint" (12 % fill).
// Brand red labels take the theme's accent for their text; the text keeps its hue
// but takes the tone that stays legible on the chip over its ground (a card).
Rectangle {
    id: root
    property string label: ""
    property string badgeStyle: "tint"
    property color tone: "#D41835"
    property bool dark: Theme.dark
    readonly property bool isBrandRed: Qt.colorEqual(tone, "#D41835")
    property color ground: Theme.paletteFor(dark).card
    readonly property color textColor: Theme.legibleText(isBrandRed ? Theme.paletteFor(dark).accent : tone,
                                                         Qt.tint(ground, color))

    implicitWidth: text.implicitWidth + 18
    implicitHeight: text.implicitHeight + 6
    radius: height / 2
    color: badgeStyle === "tint" ? Qt.rgba(tone.r, tone.g, tone.b, 0.12) : "transparent"
    border.width: badgeStyle === "outline" ? 1.2 : 0
    border.color: tone
    Accessible.role: Accessible.StaticText
    Accessible.name: label

    AppText {
        id: text
        anchors.centerIn: parent
        text: root.label.toUpperCase()
        weight: 800; size: 10; spacing: 0.4
        color: root.textColor
    }
}
