import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// White on brand red: a bin and "Remove device"; while the removal runs a small
// white ring and "Removing" on a paler red, disabled.
ClickRegion {
    id: root
    property bool removing: false
    property var removeAction: null
    readonly property string label: removing ? Texts.text("deviceRemoving") : Texts.text("deviceRemoveBtn")

    radius: 14
    implicitWidth: content.implicitWidth + 32 + 12
    implicitHeight: 44 + 12
    enabled: !removing
    action: removing ? null : removeAction
    Accessible.name: label

    Rectangle {
        radius: 14
        color: root.removing ? "#E8848F" : (root.pressed ? "#B3142D" : (root.hovered ? "#C2162F" : "#D41835"))
        RowLayout {
            id: content
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 20)
            spacing: 8
            Spinner {
                visible: root.removing
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                strokeWidth: 2
                color: "white"
            }
            DeviceIcon {
                visible: !root.removing
                name: "bin"
                size: 18
                color: "white"
            }
            AppText {
                objectName: root.objectName + "-label"
                Layout.fillWidth: true
                text: root.label
                size: 14; weight: 800
                color: "white"
                elide: Text.ElideRight
            }
        }
    }
}
