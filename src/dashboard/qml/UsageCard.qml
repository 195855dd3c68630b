import QtQuick
import QtQuick.Layouts
import Quolva.Ui
import Quolva.Dashboard

// The plan usage card: days left, data used of the allowance with a bar coloured
// by threshold, and the warning row that opens the plan purchase.
SurfaceCard {
    id: root
    property string daysText: ""
    property bool unlimited: true
    property string amountText: ""
    property real fraction: 0
    property color barColor: "#12A15E"
    property string warningText: ""
    property string buyLabel: ""
    property var buyAction: null

    shadow: true
    padding: 14

    ColumnLayout {
        width: parent.width
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            DashboardIcon {
                name: "premium"
                size: 18
                color: root.pal.text
            }
            AppText {
                objectName: "dashboard-usage-days"
                text: root.daysText
                size: 13; weight: 700
                color: root.pal.text
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: amount.implicitHeight
                MonoText {
                    id: amount
                    objectName: "dashboard-usage-amount"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    transformOrigin: Item.Right
                    // Scaled down to fit the remaining width.
                    scale: Math.min(1, parent.width / Math.max(1, implicitWidth))
                    text: root.amountText
                    size: 13
                    color: root.pal.text
                }
            }
        }
        Rectangle {
            objectName: "dashboard-usage-bar"
            visible: !root.unlimited
            Layout.fillWidth: true
            Layout.preferredHeight: 6
            radius: 3
            color: "#DEE2E8"
            Rectangle {
                objectName: "dashboard-usage-bar-fill"
                width: parent.width * Math.max(0, Math.min(1, root.fraction))
                height: parent.height
                radius: 3
                color: root.barColor
            }
        }
        ClickRegion {
            objectName: "dashboard-buy-more"
            Layout.fillWidth: true
            Layout.preferredHeight: warningRow.implicitHeight + 8
            radius: 12
            action: root.buyAction
            Accessible.name: root.buyLabel
            RowLayout {
                id: warningRow
                anchors.fill: parent
                anchors.topMargin: 4
                anchors.bottomMargin: 4
                spacing: 8
                DashboardIcon {
                    name: "warning"
                    size: 18
                    color: root.pal.accent
                }
                AppText {
                    objectName: "dashboard-usage-warning"
                    Layout.fillWidth: true
                    text: root.warningText
                    size: 13; weight: 700
                    color: root.pal.accent
                    wrapMode: Text.WordWrap
                }
                Rectangle {
                    Layout.preferredWidth: buyText.implicitWidth + 20
                    Layout.preferredHeight: buyText.implicitHeight + 10
                    radius: height / 2
                    color: "#D41835"
                    AppText {
                        id: buyText
                        anchors.centerIn: parent
                        text: root.buyLabel
                        size: 12; weight: 800
                        color: "white"
                    }
                }
            }
        }
    }
}
