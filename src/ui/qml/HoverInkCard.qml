import QtQuick
import Quolva.Ui

// An ink surface with the given radius around the child: a hover and press wash
// clipped to the shape, calling `action` on a tap, inside a FocusRingBox. The tap
// area lies under the child, so a control inside it takes its own taps.
FocusScope {
    id: root
    property var action: null
    property real radius: 0
    property color inkColor: Theme.palette.text
    readonly property bool highlighted: activeFocus || mouse.containsMouse
    property alias pressed: mouse.pressed
    property alias hovered: mouse.containsMouse
    default property alias content: surface.data

    implicitWidth: surface.implicitWidth
    implicitHeight: surface.implicitHeight
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.onPressAction: if (typeof action === "function") action()

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: typeof root.action === "function" ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (typeof root.action === "function") root.action()
    }
    FocusRingBox {
        anchors.fill: parent
        radius: root.radius
        highlight: root.activeFocus
        Item {
            id: surface
            implicitWidth: children.length > 1 ? children[1].implicitWidth : 0
            implicitHeight: children.length > 1 ? children[1].implicitHeight : 0
            Rectangle {
                anchors.fill: parent
                radius: root.radius
                z: 10
                color: root.inkColor
                opacity: mouse.pressed ? 0.10 : (mouse.containsMouse ? 0.04 : 0)
                Behavior on opacity { NumberAnimation { duration: 120 } }
            }
        }
    }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            if (typeof root.action === "function")
                root.action()
            event.accepted = true
        }
    }
}
