import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// The device's name in bold (two lines at most), and under it the platform and,
// for this machine, the badge "This device".
ColumnLayout {
    id: root
    property var row: ({})
    property string prefix: ""
    readonly property var pal: Theme.palette

    spacing: 4

    AppText {
        objectName: root.prefix + "-name"
        Layout.fillWidth: true
        text: root.row.name || ""
        size: 15; weight: 800
        color: root.pal.text
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        AppText {
            objectName: root.prefix + "-platform"
            text: root.row.platformLabel || ""
            size: 13; weight: 500
            color: root.pal.textSecondary
            height: Math.max(implicitHeight, thisDevice.visible ? thisDevice.height : 0)
            verticalAlignment: Text.AlignVCenter
        }
        BadgeChip {
            id: thisDevice
            objectName: root.prefix + "-this-device"
            visible: root.row.isCurrent === true
            label: Texts.text("deviceThisDevice")
            badgeStyle: "tint"
            tone: "#12A15E"
        }
    }
}
