import QtQuick
import Quolva.Ui

// The form's main button: full width, 65 high, pill-shaped, brand red. While busy,
// or without an action, it takes no taps and shows at 70 %; busy shows a white
// progress ring in place of the label.
ClickRegion {
    id: root
    property string label: ""
    property bool busy: false
    property var tapAction: null
    readonly property bool takesTaps: !busy && typeof tapAction === "function"

    radius: 38
    implicitHeight: 65
    enabled: takesTaps
    action: takesTaps ? tapAction : null
    Accessible.name: label

    Rectangle {
        radius: 38
        color: "#D41835"
        opacity: root.takesTaps ? 1 : 0.7
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "white"
            opacity: root.pressed ? 0.14 : (root.hovered ? 0.06 : 0)
        }
        AppText {
            anchors.centerIn: parent
            visible: !root.busy
            text: root.label
            color: "white"
            size: 17; weight: 800; spacing: 0.8
        }
        Spinner {
            anchors.centerIn: parent
            visible: root.busy
            width: 22
            height: 22
            strokeWidth: 2.5
            color: "white"
        }
    }
}
