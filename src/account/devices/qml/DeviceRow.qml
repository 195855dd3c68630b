import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// One device of the list. From 880 px on one line: icon, name, activity and
// last address, hardware id, remove button; narrower a column with the two
// figures side by side and the remove button at full width.
Item {
    id: root
    // A row map of DevicesState.rows.
    property var row: ({})
    property var removeAction: null
    property var copyAction: null
    readonly property bool wide: width >= 880
    readonly property string prefix: "devices-row-" + (row.id !== undefined ? row.id : "")
    readonly property var pal: Theme.palette

    objectName: prefix
    implicitHeight: layout.item ? layout.item.implicitHeight + 32 : 0

    Loader {
        id: layout
        x: 16
        y: 16
        width: root.width - 32
        sourceComponent: root.wide ? wideLayout : narrowLayout
    }

    Component {
        id: wideLayout
        RowLayout {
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
    }

    Component {
        id: narrowLayout
        ColumnLayout {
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
    }
}
