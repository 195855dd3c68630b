import QtQuick
import Quolva.Ui

// A pill label in upper case: "outline" (1.2 border) or "tint" (12 % fill).
// Brand red labels take the theme's accent for their text.
Rectangle {
    id: root
    property string label: ""
    property string badgeStyle: "tint"
    property color tone: "#D41835"
    property bool dark: Theme.dark
    readonly property bool isBrandRed: Qt.colorEqual(tone, "#D41835")
    readonly property color textColor: isBrandRed ? Theme.paletteFor(dark).accent : tone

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
