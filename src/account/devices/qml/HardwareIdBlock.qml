import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quolva.Ui

// "HARDWARE ID" over the shortened id and a copy button, enabled only when the
// device has a hint; the button copies the whole hint.
ColumnLayout {
    id: root
    property var row: ({})
    property string prefix: ""
    property var copyAction: null
    readonly property bool canCopy: row.hasHwid === true
    readonly property var pal: Theme.palette

    spacing: 2

    AppText {
        Layout.fillWidth: true
        text: Texts.text("deviceHardwareId")
        size: 11; weight: 700; spacing: 0.6
        color: root.pal.textSecondary
        elide: Text.ElideRight
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 0
        MonoText {
            objectName: root.prefix + "-hwid"
            Layout.maximumWidth: root.width - copy.width
            text: root.row.shortHwid || "--"
            size: 13
            color: root.pal.text
            elide: Text.ElideRight
        }
        ClickRegion {
            id: copy
            objectName: root.prefix + "-copy"
            radius: 8
            implicitWidth: 30
            implicitHeight: 30
            enabled: root.canCopy
            action: root.canCopy ? root.copyAction : null
            Accessible.name: Texts.text("deviceCopyHardwareId")
            ToolTip.visible: copy.hovered && root.canCopy
            ToolTip.text: Texts.text("deviceCopyHardwareId")
            ToolTip.delay: 400
            Rectangle {
                radius: 8
                color: copy.pressed ? root.pal.border : (copy.hovered ? root.pal.switchTrackOff : "transparent")
                DeviceIcon {
                    anchors.centerIn: parent
                    name: "copy"
                    size: 16
                    color: root.pal.textSecondary
                    opacity: root.canCopy ? 1 : 0.4
                }
            }
        }
        Item { Layout.fillWidth: true }
    }
}
