import QtQuick
import Quolva.Ui

// The brand mark or logo. kind: "tile" (size, radius), "bare" (size),
// "horizontal" (height; width = 32/7 of it), "stacked" (width; square).
Item {
    id: root
    property string kind: "tile"
    property real size: 84
    property real radius: -1 // tile: 0.28 x size when not given
    property real logoHeight: 28
    property real logoWidth: 190
    property bool dark: Theme.dark

    readonly property real tileRadius: radius >= 0 ? radius : 0.28 * size
    readonly property string source: {
        const base = "qrc:/assets/brand/"
        switch (kind) {
        case "tile": return base + (dark ? "quolva-mark-onnavy.svg" : "quolva-mark-color.svg")
        case "bare": return base + (dark ? "quolva-mark-white.svg" : "quolva-mark-color.svg")
        case "horizontal": return base + (dark ? "quolva-logo-horizontal-white.svg" : "quolva-logo-horizontal-color.svg")
        case "stacked": return base + (dark ? "quolva-logo-stacked-white.svg" : "quolva-logo-stacked-color.svg")
        }
        return ""
    }

    implicitWidth: kind === "horizontal" ? logoHeight * 4.571428571428571 : (kind === "stacked" ? logoWidth : size)
    implicitHeight: kind === "horizontal" ? logoHeight : (kind === "stacked" ? logoWidth : size)
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.Graphic
    Accessible.name: "Quolva"

    Rectangle {
        id: tile
        visible: root.kind === "tile"
        anchors.fill: parent
        radius: root.tileRadius
        color: root.dark ? "#101828" : "white"
        // In dark the tile has the page's colour: the edge keeps its ground visible.
        border.width: root.dark ? 1 : 0
        border.color: Theme.palette.border
        Shadows {
            shadows: Theme.brandCardShadows(root.dark)
            radius: tile.radius
        }
    }
    VectorIcon {
        anchors.fill: parent
        anchors.margins: root.kind === "tile" ? 0.12 * root.size : 0
        source: root.source
    }
}
