import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// An outlined button in the accent colour with a leading icon: the browser
// registration and the captcha retry.
ClickRegion {
    id: root
    property string label: ""
    property string icon: "openInNew"
    property var tapAction: null
    property real buttonHeight: 56
    readonly property color tint: Theme.palette.accent

    radius: 16
    implicitHeight: buttonHeight
    action: tapAction
    Accessible.name: label

    Rectangle {
        radius: 16
        color: root.pressed ? Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.10)
                            : (root.hovered ? Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.05) : "transparent")
        border.width: 1.5
        border.color: root.tint
        RowLayout {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 24)
            spacing: 8
            AuthIcon {
                name: root.icon
                size: 20
                color: root.tint
            }
            AppText {
                Layout.fillWidth: true
                text: root.label
                color: root.tint
                size: 15; weight: 800; spacing: 0.5
                elide: Text.ElideRight
            }
        }
    }
}
