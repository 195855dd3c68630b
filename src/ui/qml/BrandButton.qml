import QtQuick
import Quolva.Ui

// The first-run screens' full-width buttons: filled brand red with a white label,
// or outlined in the border colour with a label in the text colour. 54 high,
// radius 16, no elevation.
FocusScope {
    id: root
    property string text: ""
    property bool outlined: false
    property var action: null
    property bool dark: Theme.dark
    readonly property var pal: Theme.paletteFor(dark)

    implicitHeight: 54
    implicitWidth: label.implicitWidth + 48
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: mouse.clicked(null)

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: root.outlined ? "transparent" : "#D41835"
        border.width: root.outlined ? 1 : 0
        border.color: root.dark ? "#232E45" : "#DEE2E8"
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: root.outlined ? root.pal.text : "white"
            opacity: mouse.pressed ? 0.12 : (mouse.containsMouse || root.activeFocus ? 0.05 : 0)
        }
        AppText {
            id: label
            anchors.centerIn: parent
            text: root.text
            weight: 800; size: 16
            color: root.outlined ? root.pal.text : "white"
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: typeof root.action === "function" ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (typeof root.action === "function") root.action()
    }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            if (typeof root.action === "function")
                root.action()
            event.accepted = true
        }
    }
}
