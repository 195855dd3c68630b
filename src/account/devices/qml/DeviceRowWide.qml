import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// A device row on one line: icon, name, activity and last address, hardware id
// and the remove button, with fixed widths beside the name so rows line up.
RowLayout {
    id: root
    property var row: ({})
    property string prefix: ""
    property var removeAction: null
    property var copyAction: null

    objectName: root.prefix + "-wide"
    spacing: 16
    DeviceIconBox {
        Layout.alignment: Qt.AlignVCenter
        platform: root.row.platform !== undefined ? root.row.platform : 5
    }
    DeviceNameBlock {
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        Layout.alignment: Qt.AlignVCenter
        row: root.row
        prefix: root.prefix
    }
    // Fixed widths beside the name, so the columns line up row by row.
    ColumnLayout {
        Layout.fillWidth: false
        Layout.preferredWidth: 240
        Layout.alignment: Qt.AlignVCenter
        spacing: 4
        DeviceInfoLine {
            Layout.fillWidth: true
            valueName: root.prefix + "-last-seen"
            label: Texts.text("deviceActive")
            value: root.row.lastSeenText || ""
        }
        DeviceInfoLine {
            Layout.fillWidth: true
            valueName: root.prefix + "-last-ip"
            label: Texts.text("deviceLastIp")
            value: root.row.lastIp || "--"
            mono: true
        }
    }
    HardwareIdBlock {
        Layout.fillWidth: false
        Layout.preferredWidth: 170
        Layout.alignment: Qt.AlignVCenter
        row: root.row
        prefix: root.prefix
        copyAction: root.copyAction
    }
    DeviceRemoveButton {
        objectName: root.prefix + "-remove"
        Layout.preferredWidth: Math.max(implicitWidth, 168)
        Layout.alignment: Qt.AlignVCenter
        removing: root.row.isRemoving === true
        removeAction: root.removeAction
    }
}
