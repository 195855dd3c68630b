import QtQuick
import QtQuick.Layouts
import Quolva.Ui
import Quolva.Dashboard

// The selected server: its flag, name and state, the change action and the
// update button.
SurfaceCard {
    id: root
    property string iconCode: "VN"
    property string title: ""
    property string subtitle: ""
    property color dotColor: "#12A15E"
    property string changeLabel: ""
    property var changeAction: null
    property string updateTooltip: ""
    property var updateAction: null
    readonly property alias refreshButton: refresh

    shadow: true
    padding: 12
    leftPadding: 14

    RowLayout {
        width: parent.width
        spacing: 12

        Item {
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            Layout.alignment: Qt.AlignVCenter
            ServerFlagIcon {
                id: serverFlag
                objectName: "dashboard-server-flag"
                anchors.centerIn: parent
                code: root.iconCode
                size: 30
                dark: root.dark
                letterFallback: false
                flagRing: false
                outlineMarks: true
                mark: DashboardIcon {
                    name: serverFlag.isAuto ? "sparkles" : "autoMode"
                    size: serverFlag.size * 0.7
                    strokeWidth: 1.8
                    color: serverFlag.pal.accent
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 3
            CrossFadeText {
                objectName: "dashboard-server-title"
                Layout.fillWidth: true
                text: root.title
                size: 15; weight: 800
                color: root.pal.text
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Rectangle {
                    objectName: "dashboard-server-dot"
                    Layout.preferredWidth: 7
                    Layout.preferredHeight: 7
                    radius: 3.5
                    color: root.dotColor
                    Behavior on color { ColorAnimation { duration: 250 } }
                }
                CrossFadeText {
                    objectName: "dashboard-server-subtitle"
                    Layout.fillWidth: true
                    text: root.subtitle
                    size: 12; weight: 500
                    color: root.pal.textSecondary
                }
            }
        }
        HoverInkCard {
            objectName: "dashboard-change-server"
            Layout.alignment: Qt.AlignVCenter
            radius: 10
            action: root.changeAction
            Accessible.name: root.changeLabel
            AppText {
                leftPadding: 8; rightPadding: 8; topPadding: 6; bottomPadding: 6
                text: root.changeLabel
                size: 13; weight: 800
                color: root.pal.accent
            }
        }
        Rectangle {
            Layout.preferredWidth: 1
            Layout.preferredHeight: 22
            Layout.alignment: Qt.AlignVCenter
            color: root.pal.border
        }
        RefreshActionButton {
            id: refresh
            objectName: "dashboard-refresh"
            Layout.alignment: Qt.AlignVCenter
            tooltip: root.updateTooltip
            refreshAction: root.updateAction
            dark: root.dark
        }
    }
}
