import QtQuick
import QtQuick.Layouts
import Quolva.Ui
import Quolva.Dashboard

// The account id and the device's hardware id (tap to copy it), and the no-logs line.
Column {
    id: root
    property string idText: ""
    property bool dark: Theme.dark
    readonly property var pal: Theme.paletteFor(dark)
    readonly property DeviceIdCardState card: DeviceIdCardState {}

    spacing: 4

    ClickRegion {
        objectName: "dashboard-device-id"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(root.width, idRow.implicitWidth + 12)
        height: idRow.implicitHeight + 8
        radius: 8
        action: root.card.known ? () => root.card.copyHardwareId() : null
        Accessible.name: "HWID " + root.card.hardwareId
        Row {
            id: idRow
            anchors.centerIn: parent
            spacing: 0
            AppText {
                visible: root.idText.length > 0
                text: "ID "
                size: 12; weight: 600
                color: root.pal.textSecondary
            }
            MonoText {
                objectName: "dashboard-account-id"
                visible: root.idText.length > 0
                text: root.idText
                size: 12
                color: root.pal.textSecondary
            }
            AppText {
                visible: root.idText.length > 0
                text: "  \u00B7  "
                size: 12; weight: 600
                color: root.pal.textSecondary
            }
            AppText {
                text: "HWID "
                size: 12; weight: 600
                color: root.pal.textSecondary
            }
            MonoText {
                objectName: "dashboard-hwid"
                text: root.card.shownText
                size: 12
                color: root.pal.textSecondary
            }
            Item { width: 4; height: 1 }
            DashboardIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "copy"
                size: 13
                strokeWidth: 2.2
                color: root.pal.textSecondary
            }
        }
    }
    AppText {
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        text: Texts.text("homeNoActivityLogs")
        size: 11; weight: 500
        color: root.pal.textSecondary
        wrapMode: Text.WordWrap
    }
}
