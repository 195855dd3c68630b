import QtQuick
import QtQuick.Layouts
import Quolva.Ui

// "Registered devices" over "Most recent activity shown first.", and once a list
// exists a green badge with the number of devices.
RowLayout {
    id: root
    property int registered: -1
    readonly property var pal: Theme.palette

    spacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 3
        AppText {
            Layout.fillWidth: true
            text: Texts.text("deviceRegistered")
            size: 18; weight: 800
            color: root.pal.text
            wrapMode: Text.WordWrap
        }
        AppText {
            Layout.fillWidth: true
            text: Texts.text("deviceRecentFirst")
            size: 13; weight: 500
            color: root.pal.textSecondary
            wrapMode: Text.WordWrap
        }
    }
    BadgeChip {
        objectName: "devices-registered-badge"
        visible: root.registered >= 0
        label: Texts.text("deviceCountLabel", [Math.max(0, root.registered)])
        badgeStyle: "tint"
        tone: "#12A15E"
    }
}
