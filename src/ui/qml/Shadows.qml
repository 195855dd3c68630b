pragma ComponentBehavior: Bound
import QtQuick
import Quolva.Ui

// A list of box shadows ({color, dx, dy, blur, spread}) under the parent item,
// for example Theme.cardShadows(dark) or Theme.brandCardShadows(dark).
Item {
    id: root
    property var shadows: []
    property real radius: 0

    anchors.fill: parent
    z: -1

    Repeater {
        model: root.shadows
        BoxShadow {
            required property var modelData
            color: modelData.color
            dx: modelData.dx
            dy: modelData.dy
            blur: modelData.blur
            spread: modelData.spread
            radius: root.radius
        }
    }
}
