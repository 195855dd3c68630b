import QtQuick
import Quolva.Ui

// A small tinted button (the Send of the reset form): brand red with white text
// when enabled; a faint grey with text at 38 % and no taps when not.
ClickRegion {
    id: root
    property string label: ""
    property bool active: true
    property var tapAction: null
    readonly property bool dark: Theme.dark

    radius: 12
    enabled: active
    action: active ? tapAction : null
    Accessible.name: label

    Rectangle {
        implicitWidth: labelText.implicitWidth + 28
        implicitHeight: 40
        radius: 12
        color: root.active ? "#D41835" : (root.dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(0, 0, 0, 0.08))
        Behavior on color { ColorAnimation { duration: 150 } }
        AppText {
            id: labelText
            anchors.centerIn: parent
            text: root.label
            size: 15; weight: 800
            color: root.active ? "white" : Theme.palette.text
            opacity: root.active ? 1 : 0.38
            Behavior on color { ColorAnimation { duration: 150 } }
            Behavior on opacity { NumberAnimation { duration: 150 } }
        }
    }
}
