import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// A device row as a column: icon and name, the two figures side by side, the
// hardware id and the remove button at full width.
ColumnLayout {
    id: root
    property var row: ({})
    property string prefix: ""
    property var removeAction: null
    property var copyAction: null

    objectName: root.prefix + "-narrow"
    spacing: 12
    RowLayout {
        Layout.fillWidth: true
        spacing: 14
        DeviceIconBox {
            Layout.alignment: Qt.AlignTop
            platform: root.row.platform !== undefined ? root.row.platform : 5
        }
        DeviceNameBlock {
            Layout.fillWidth: true
            row: root.row
            prefix: root.prefix
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        DeviceInfoColumn {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            valueName: root.prefix + "-last-seen"
            label: Texts.text("deviceRecentActivity")
            value: root.row.lastSeenText || ""
        }
        DeviceInfoColumn {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            valueName: root.prefix + "-last-ip"
            label: Texts.text("deviceRecentIp")
            value: root.row.lastIp || "--"
            mono: true
        }
    }
    HardwareIdBlock {
        Layout.fillWidth: true
        row: root.row
        prefix: root.prefix
        copyAction: root.copyAction
    }
    DeviceRemoveButton {
        objectName: root.prefix + "-remove"
        Layout.fillWidth: true
        removing: root.row.isRemoving === true
        removeAction: root.removeAction
    }
}
