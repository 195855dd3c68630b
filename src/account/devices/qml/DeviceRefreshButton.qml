import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// An outlined button: a refresh icon and "Refresh list"; while the list loads a
// small brand-red ring and "Refreshing", disabled.
ClickRegion {
    id: root
    property bool busy: false
    property var refreshAction: null
    readonly property var pal: Theme.palette
    readonly property string label: busy ? Texts.text("deviceRefreshing") : Texts.text("deviceRefreshList")

    objectName: "devices-refresh"
    radius: 14
    implicitWidth: content.implicitWidth + 36
    implicitHeight: 44
    enabled: !busy
    action: busy ? null : refreshAction
    Accessible.name: label

    Rectangle {
        radius: 14
        color: root.pressed ? root.pal.border : (root.hovered ? root.pal.switchTrackOff : "transparent")
        border.width: 1
        border.color: root.pal.border
        RowLayout {
            id: content
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 24)
            spacing: 8
            Spinner {
                visible: root.busy
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                strokeWidth: 2
                color: "#D41835"
            }
            DeviceIcon {
                visible: !root.busy
                name: "refresh"
                size: 18
                color: root.pal.text
            }
            AppText {
                objectName: "devices-refresh-label"
                Layout.fillWidth: true
                text: root.label
                size: 14; weight: 700
                color: root.busy ? root.pal.textSecondary : root.pal.text
                elide: Text.ElideRight
            }
        }
    }
}
