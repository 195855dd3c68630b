import QtQuick
import Quolva.Ui

// A rounded card (radius 24) with padding, fill, 1-unit border and an optional
// brand shadow. With an action it is tappable: an ink surface inside a ClickRegion.
FocusScope {
    id: root
    property real padding: 16
    property real leftPadding: padding
    property real rightPadding: padding
    property real topPadding: padding
    property real bottomPadding: padding
    property color fill: "transparent" // transparent: the card colour of the theme
    property color borderColor: "transparent"
    property bool dark: Theme.dark
    property bool shadow: false
    property var action: null
    readonly property bool tappable: typeof action === "function"
    readonly property var pal: Theme.paletteFor(dark)
    default property alias content: body.data
    readonly property Item bodyItem: body

    implicitWidth: leftPadding + rightPadding + body.implicitWidth
    implicitHeight: topPadding + bottomPadding + body.implicitHeight

    ClickRegion {
        id: region
        anchors.fill: parent
        visible: root.tappable
        enabled: root.tappable
        focus: true
        radius: 24
        action: root.action
        Accessible.name: root.Accessible.name
        Item {}
    }
    Rectangle {
        id: card
        anchors.fill: parent
        radius: 24
        color: root.fill.a > 0 ? root.fill : root.pal.card
        border.width: 1
        border.color: root.borderColor.a > 0 ? root.borderColor : root.pal.border
        Shadows {
            visible: root.shadow
            shadows: Theme.brandCardShadows(root.dark)
            radius: 24
        }
        Item {
            id: body
            anchors.fill: parent
            anchors.leftMargin: root.leftPadding
            anchors.rightMargin: root.rightPadding
            anchors.topMargin: root.topPadding
            anchors.bottomMargin: root.bottomPadding
            implicitWidth: childrenRect.width
            implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
        }
        // The ink of a tappable card.
        Rectangle {
            anchors.fill: parent
            radius: 24
            visible: root.tappable
            color: root.pal.text
            opacity: region.pressed ? 0.08 : (region.hovered ? 0.03 : 0)
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
    }
}
